/*
 * Finds the default browser by asking the shared browser workspace which application opens an
 * https address on the maker's web host. That application's bundle identifier is then turned into
 * a browser.
 */
#include "app/services/DefaultBrowserDetector.h"

#include "app/services/AppLogger.h"
#include "app/services/BrowserWorkspace.h"

#include "platform/foundation/Url.h"
#include "qv/BuildSettings.h"

namespace app {

std::string DefaultBrowserDetector::probeAddress()
{
    return std::string("https://") + qv::build::makerWebHost;
}

std::optional<core::QVBrowser> DefaultBrowserDetector::detectDefaultBrowser()
{
    const auto& workspace = browserWorkspace();
    std::optional<std::string> bundleIdentifier;
    // If any step fails (the address does not parse, no application opens it, or it has no bundle
    // identifier), bundleIdentifier stays empty and the call logs and returns nothing.
    if (const auto probe = platform::Url::parse(probeAddress()))
        if (const auto application = workspace.urlForApplicationToOpenURL(*probe))
            bundleIdentifier = workspace.bundleIdentifierOfApplication(*application);
    if (!bundleIdentifier) {
        logger().notice("Could not detect default browser!");
        return std::nullopt;
    }
    return core::QVBrowser::fromBundleIdentifier(*bundleIdentifier);
}

} // namespace app
