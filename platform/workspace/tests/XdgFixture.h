#pragma once

#include "platform/testsupport/TemporaryFolder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace platform::workspace::testing {

/// A private XDG desktop in a temporary folder: the XDG variables point into it while it lives.
/// Data folders: `dataHome()`, then `dataDir(0)` and `dataDir(1)`; config folders: `configHome()`,
/// then `configDir()`.
class XdgFixture {
public:
    XdgFixture();
    XdgFixture(const XdgFixture&) = delete;
    XdgFixture& operator=(const XdgFixture&) = delete;

    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path dataHome() const { return folder_ / "data-home"; }
    std::filesystem::path dataDir(int index) const { return folder_ / ("data-" + std::to_string(index)); }
    std::filesystem::path configHome() const { return folder_ / "config-home"; }
    std::filesystem::path configDir() const { return folder_ / "config-dir"; }

    /// Writes `<dataFolder>/applications/<relativePath>` with a `[Desktop Entry]` group of the given
    /// lines; answers its path.
    std::filesystem::path writeEntry(const std::filesystem::path& dataFolder, const std::string& relativePath,
                                     const std::vector<std::string>& lines) const;
    /// An application entry that runs `recorder()` on its addresses, with further lines.
    std::filesystem::path writeApplication(const std::filesystem::path& dataFolder, const std::string& relativePath,
                                           const std::vector<std::string>& extraLines = {}) const;
    /// An application that declares the http and https schemes (`MimeType`).
    std::filesystem::path writeBrowser(const std::filesystem::path& dataFolder, const std::string& relativePath,
                                       const std::vector<std::string>& extraLines = {}) const;
    /// Writes a mimeapps.list (or `<desktop>-mimeapps.list`) with the given text.
    void writeMimeApps(const std::filesystem::path& folder, const std::string& fileName, const std::string& text) const;
    /// Runs `update-desktop-database` on every `applications` folder, as installing a package does;
    /// false when it is not installed or fails.
    bool refreshMimeInfoCaches() const;

    /// A script that writes each of its arguments, NUL-terminated, to `recording()` once it is done.
    std::filesystem::path recorder() const { return folder_ / "bin" / "record-arguments"; }
    std::filesystem::path recording() const { return folder_ / "recorded-arguments"; }
    /// The recorded arguments; waits (boundedly) for the recording to appear.
    std::vector<std::string> recordedArguments() const;

    static void writeFile(const std::filesystem::path& path, const std::string& text);

private:
    platform::testing::TemporaryFolder folder_;
};

} // namespace platform::workspace::testing
