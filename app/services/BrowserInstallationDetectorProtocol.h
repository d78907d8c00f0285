#pragma once

#include "core/QVBrowser.h"

namespace app {

/// Tells which browsers are installed.
class BrowserInstallationDetectorProtocol {
public:
    virtual ~BrowserInstallationDetectorProtocol() = default;

    /// Whether the system knows an application with the browser's bundle identifier.
    virtual bool isInstalled(const core::QVBrowser& browser) = 0;
};

} // namespace app
