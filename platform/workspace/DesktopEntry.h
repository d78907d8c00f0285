#pragma once

#include "platform/workspace/ExecLine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::workspace {

/// The `[Desktop Entry]` group of one desktop entry file.
class DesktopEntry {
public:
    /// Reads the file; nothing when it cannot be read, is not in the desktop-entry syntax or has no
    /// `[Desktop Entry]` group.
    static std::optional<DesktopEntry> load(const std::filesystem::path& path);

    /// An application that has not been deleted (`Hidden=true` deletes an entry).
    bool isApplication() const { return type_ == "Application" && !hidden_; }

    /// Whether the programs it names are there: its `TryExec` program and the first word of its
    /// `Exec` line. An entry whose program is gone (or whose `Exec` line cannot be read) stands for
    /// an application that is no longer installed.
    bool programsExist() const;

    /// Whether its `MimeType` list names the type.
    bool supports(const std::string& mimeType) const;

    /// The command lines that open `urls` with this application; throws `platform::Error` when it is
    /// no application or its `Exec` line is missing or invalid.
    std::vector<std::vector<std::string>> commandLines(const std::vector<std::string>& urls) const;

private:
    std::filesystem::path path_;
    std::string type_;
    bool hidden_ = false;
    std::optional<std::string> exec_;
    std::optional<std::string> tryExec_;
    std::vector<std::string> mimeTypes_;
    std::string name_;
    std::string icon_;
};

} // namespace platform::workspace
