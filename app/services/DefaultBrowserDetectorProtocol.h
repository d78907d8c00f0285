#pragma once

#include "core/QVBrowser.h"

#include <optional>

namespace app {

/// Tells which browser opens web addresses.
class DefaultBrowserDetectorProtocol {
public:
    virtual ~DefaultBrowserDetectorProtocol() = default;

    /// The browser that opens https addresses; nothing when it cannot be told.
    virtual std::optional<core::QVBrowser> detectDefaultBrowser() = 0;
};

} // namespace app
