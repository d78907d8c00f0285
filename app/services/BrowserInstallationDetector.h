/*
 * Declares the detector, which depends only on the workspace service, injected through
 * keys::workspace.
 */
#pragma once

#include "app/services/AppServiceKeys.h"
#include "app/services/BrowserInstallationDetectorProtocol.h"
#include "app/services/WorkspaceProtocol.h"

#include "platform/di/Injected.h"

namespace app {

/// Asks the workspace for the browser's application.
class BrowserInstallationDetector final : public BrowserInstallationDetectorProtocol {
public:
    bool isInstalled(const core::QVBrowser& browser) override;

private:
    platform::di::Injected<WorkspaceProtocol> workspace_{keys::workspace};
};

} // namespace app
