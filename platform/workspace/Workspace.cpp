/*
 * Carries out workspace requests on desktop entries. It opens addresses through `xdg-open` or
 * through a chosen entry's command lines. It maps between bundle identifiers, entry files and
 * scheme handlers. Each lookup reads the XDG folders from the environment afresh. `identifiers_`
 * turns bundle identifiers into candidate desktop IDs and desktop IDs back into bundle
 * identifiers.
 */
#include "platform/workspace/Workspace.h"

#include "platform/workspace/ApplicationDirectory.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/MimeApps.h"
#include "platform/workspace/WorkspaceError.h"

#include <system_error>
#include <utility>

namespace platform::workspace {

Workspace::Workspace(ApplicationIdentifiers identifiers) : identifiers_(std::move(identifiers))
{
}

bool Workspace::openURL(const Url& url) const
{
    int failure = 0;
    // The errno is thrown away: only whether `xdg-open` started counts, and its exit status is not
    // awaited.
    return RunningApplication::start({"xdg-open", url.string()}, failure).has_value();
}

RunningApplication Workspace::openURLs(const std::vector<Url>& urls, const std::filesystem::path& applicationURL,
                                       const OpenConfiguration&) const
{
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing.
    if (!std::filesystem::exists(applicationURL, error))
        throw WorkspaceError::applicationNotFound(applicationURL.string() + " does not exist");
    const auto entry = DesktopEntry::load(applicationURL);
    if (!entry)
        throw WorkspaceError::notAnApplication(applicationURL.string() + " is no desktop entry");

    std::vector<std::string> addresses;
    for (const auto& url : urls)
        addresses.push_back(url.string());
    // The entry turns the address strings into command lines, each of which is started below.
    const auto lines = entry->commandLines(addresses);

    std::optional<RunningApplication> first;
    for (const auto& line : lines) {
        // `launch` throws at the first line that cannot start, and processes started before it go
        // on running; the handle kept is that of the first line.
        auto started = RunningApplication::launch(line);
        if (!first)
            first = std::move(started);
    }
    return *first;
}

std::optional<std::filesystem::path> Workspace::urlForApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const
{
    const ApplicationDirectory applications(XdgDirectories::fromEnvironment());
    // The candidate IDs are tried in the order `desktopIds` gives them; the first installed one
    // wins.
    for (const auto& id : identifiers_.desktopIds(bundleIdentifier))
        if (auto installed = applications.installedApplication(id))
            return installed;
    return std::nullopt;
}

std::optional<std::filesystem::path> Workspace::urlForApplicationToOpenURL(const Url& url) const
{
    const MimeApps mimeApps(XdgDirectories::fromEnvironment());
    const std::string scheme = url.scheme();
    if (auto handler = mimeApps.defaultApplication("x-scheme-handler/" + scheme))
        return handler;
    if (scheme == "https")
        return mimeApps.defaultApplication("x-scheme-handler/http");
    return std::nullopt;
}

std::optional<std::string> Workspace::bundleIdentifierOfApplication(const std::filesystem::path& applicationURL) const
{
    const auto entry = DesktopEntry::load(applicationURL);
    // An entry that fails to load, or is no application, has no bundle identifier.
    if (!entry || !entry->isApplication())
        return std::nullopt;
    const ApplicationDirectory applications(XdgDirectories::fromEnvironment());
    // The desktop ID comes from where the file lies among the application folders, and is then
    // mapped to a bundle identifier.
    return identifiers_.bundleIdentifier(applications.desktopId(applicationURL));
}

} // namespace platform::workspace
