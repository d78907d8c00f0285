#pragma once

#include "app/services/DefaultBrowserDetectorProtocol.h"

namespace app {

/// Asks the platform's workspace which application opens the maker's site, then that
/// application's bundle identifier.
class DefaultBrowserDetector final : public DefaultBrowserDetectorProtocol {
public:
    /// The address whose handler is the default browser: the root of the maker's site.
    static std::string probeAddress();

    std::optional<core::QVBrowser> detectDefaultBrowser() override;
};

} // namespace app
