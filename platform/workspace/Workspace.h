#pragma once

#include "platform/foundation/Url.h"
#include "platform/workspace/ApplicationIdentifiers.h"
#include "platform/workspace/OpenConfiguration.h"
#include "platform/workspace/RunningApplication.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::workspace {

/// Opens web addresses and finds applications, like the desktop's workspace. An application's
/// address is the file of its desktop entry. The XDG variables are read on every call.
class Workspace {
public:
    explicit Workspace(ApplicationIdentifiers identifiers = ApplicationIdentifiers());

    /// Hands the address to `xdg-open`, which opens it in the default application for its scheme;
    /// true when `xdg-open` started.
    bool openURL(const Url& url) const;

    /// Starts the application whose desktop entry is at `applicationURL` on the addresses and answers
    /// the (first) started process. Throws `platform::Error`: `WorkspaceError` when there is no such
    /// entry or it is no launchable application, the POSIX error when its program cannot start.
    RunningApplication openURLs(const std::vector<Url>& urls, const std::filesystem::path& applicationURL,
                                const OpenConfiguration& configuration) const;

    /// The entry file of the application with that bundle identifier: a desktop entry whose ID is the
    /// identifier, else one of the known desktop IDs this workspace was given; nothing when none is
    /// installed.
    std::optional<std::filesystem::path> urlForApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const;

    /// The entry file of the default application for the address's scheme (`x-scheme-handler/<scheme>`;
    /// an https address falls back to the http handler); nothing when there is none.
    std::optional<std::filesystem::path> urlForApplicationToOpenURL(const Url& url) const;

    /// The bundle identifier of the application at `applicationURL`; nothing when that file is no
    /// application entry.
    std::optional<std::string> bundleIdentifierOfApplication(const std::filesystem::path& applicationURL) const;

private:
    ApplicationIdentifiers identifiers_;
};

} // namespace platform::workspace
