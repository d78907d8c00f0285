#pragma once

#include "app/services/AppServiceKeys.h"
#include "app/services/ApplicationProtocol.h"
#include "app/services/DefaultBrowserDetectorProtocol.h"
#include "app/services/FirefoxInstallationHandlerProtocol.h"
#include "app/services/WorkspaceProtocol.h"
#include "app/services/analytics/SegmentTrackerProtocol.h"
#include "app/services/models/AllSetPageConfiguration.h"
#include "app/services/models/PageModel.h"

#include "platform/di/Injected.h"

#include <QVariantMap>

#include <optional>

namespace app {

/// The all-set page's model: which ending the page shows and what its one button does.
class AllSetModel final : public PageModel {
    Q_OBJECT
public:
    using PageModel::PageModel;

    /// Decided anew on every read, with the default browser of that moment; none without options.
    std::optional<AllSetPageConfiguration> pageConfiguration() const;
    /// The configuration for the page: image address and the three keys; empty when there is none.
    Q_INVOKABLE QVariantMap currentPageConfiguration() const;

    /// The page's button: the login page in the default browser, Firefox on the add-ons page, or closing.
    Q_INVOKABLE void performPrimaryAction();
    void openInDefaultBrowser();
    /// Opens Firefox on the extension's page and quits; on failure logs and stays.
    QCoro::Task<> openFirefox(std::shared_ptr<FirefoxInstallationHandlerProtocol> handler);

private:
    platform::di::LazyInjected<DefaultBrowserDetectorProtocol> defaultBrowserDetector_{keys::defaultBrowserDetector};
    platform::di::LazyInjected<FirefoxInstallationHandlerProtocol> firefoxInstallationHandler_{keys::firefoxInstallationHandler};
    platform::di::Injected<SegmentTrackerProtocol> segmentTracker_{keys::segmentTracker};
    platform::di::Injected<WorkspaceProtocol> workspace_{keys::workspace};
    platform::di::Injected<ApplicationProtocol> application_{keys::application};
};

} // namespace app
