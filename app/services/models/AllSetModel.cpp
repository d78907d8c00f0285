/*
 * Decides the all-set page's ending from the selected options and the current default browser, and
 * carries out its one button. pageConfiguration is computed anew on each call, so
 * performPrimaryAction and currentPageConfiguration read the default browser as it is at that
 * moment. Each action that succeeds tracks its event and terminates the application with this
 * model as the cause.
 */
#include "app/services/models/AllSetModel.h"

#include "app/services/AppLogger.h"
#include "app/services/Links.h"
#include "app/services/analytics/TrackingEvents.h"
#include "app/services/models/AllSetVariant.h"

#include <QPointer>

namespace app {

using core::QVInstallationOptions;

std::optional<AllSetPageConfiguration> AllSetModel::pageConfiguration() const
{
    const auto* delegate = applicationDelegate();
    // Without a delegate the options are empty, which yields no variant and so no configuration.
    const auto options = delegate != nullptr ? delegate->environment().installationOptions : QVInstallationOptions();
    const auto variant = allSetVariant(options);
    if (!variant) {
        logger().error("Could not determine which installation options were selected.");
        return std::nullopt;
    }
    // With firefox selected, the variant alone decides between firefoxOnly and firefoxAndOthers.
    if (options.contains(QVInstallationOptions::firefox))
        return configuration(*variant);
    const auto defaultBrowser = defaultBrowserDetector_->detectDefaultBrowser();
    const auto defaultOption = defaultBrowser ? QVInstallationOptions::fromBrowser(*defaultBrowser) : std::nullopt;
    // For example, chrome and edge with chrome as the default give defaultBrowserReady; the same
    // options with a firefox default, or with no default, give closeOnly.
    if (defaultOption && options.contains(*defaultOption))
        return AllSetPageConfiguration::defaultBrowserReady();
    return AllSetPageConfiguration::closeOnly();
}

QVariantMap AllSetModel::currentPageConfiguration() const
{
    const auto configuration = pageConfiguration();
    if (!configuration)
        return {};
    return {
        {"image", configuration->imageResource.url()},
        {"titleKey", rawValue(configuration->titleKey)},
        {"descriptionKey", rawValue(configuration->descriptionKey)},
        {"actionKey", rawValue(configuration->actionKey)},
    };
}

void AllSetModel::performPrimaryAction()
{
    if (pageConfiguration() == AllSetPageConfiguration::defaultBrowserReady()) {
        openInDefaultBrowser();
        return;
    }
    // Read again: the default browser may have changed meanwhile.
    const auto configuration = pageConfiguration();
    // Without a configuration the page shows no button; nothing to do.
    if (!configuration)
        return;
    if (configuration == AllSetPageConfiguration::closeOnly()) {
        segmentTracker_->track(TrackingEvents::InstallerClosedEvent{
            TrackingEvents::InstallerClosedEvent::EventProperties{TrackingEvents::Source::closeButton}});
        application_->terminate(this);
        return;
    }
    // Only the two firefox configurations remain here.
    openFirefox(firefoxInstallationHandler_.get());
}

void AllSetModel::openInDefaultBrowser()
{
    const auto& url = loginPageURL();
    if (!url) {
        logger().error("Failed to create an URL for the Quorvel login page.");
        return;
    }
    if (!workspace_->open(*url)) {
        logger().error("Failed to open Quorvel login page.");
        return;
    }
    logger().debug("Successfully opened URL, will terminate the app.");
    const auto defaultBrowser = defaultBrowserDetector_->detectDefaultBrowser();
    segmentTracker_->track(TrackingEvents::OpenInDefaultBrowserEvent{
        TrackingEvents::OpenInDefaultBrowserEvent::EventProperties{defaultBrowser ? defaultBrowser->bundleIdentifier() : ""}});
    application_->terminate(this);
}

QCoro::Task<> AllSetModel::openFirefox(std::shared_ptr<FirefoxInstallationHandlerProtocol> handler)
{
    // Held weakly across the await, since the model may be destroyed while the handler works.
    const QPointer<AllSetModel> self(this);
    try {
        auto opening = handler->installExtension();
        co_await opening;
    } catch (const std::exception& error) {
        logger().error("Failed to open Quorvel in Firefox! [%{public}@]", {error});
        co_return;
    }
    // A model destroyed meanwhile neither tracks nor terminates.
    if (!self)
        co_return;
    segmentTracker_->track(TrackingEvents::InstallFirefoxExtensionEvent{});
    application_->terminate(this);
}

} // namespace app
