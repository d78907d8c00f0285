/*
 * Reports a browser as installed when the workspace finds its application; otherwise it logs the
 * bundle identifier and answers false.
 */
#include "app/services/BrowserInstallationDetector.h"

#include "app/services/AppLogger.h"

namespace app {

bool BrowserInstallationDetector::isInstalled(const core::QVBrowser& browser)
{
    if (workspace_->urlForApplication(browser))
        return true;
    logger().info("'%{public}s' not found in user context!", {browser.bundleIdentifier()});
    return false;
}

} // namespace app
