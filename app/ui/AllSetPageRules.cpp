/*
 * Answers the all-set page's questions from its model's page configuration and sends the page's
 * completion event through whatever tracker the shared container resolves.
 */
#include "app/ui/AllSetPageRules.h"

#include "app/services/AppServiceKeys.h"
#include "app/services/analytics/SegmentTrackerProtocol.h"
#include "app/services/analytics/TrackingEvents.h"
#include "app/services/models/AllSetModel.h"
#include "platform/di/Container.h"

namespace app {

bool AllSetPageRules::isCloseOnly(const AllSetModel* model)
{
    // A null model counts as not close-only, just as asksBeforeClosing answers false for it.
    return model != nullptr && model->pageConfiguration() == AllSetPageConfiguration::closeOnly();
}

bool AllSetPageRules::asksBeforeClosing(const AllSetModel* model)
{
    if (model == nullptr)
        return false;
    const auto configuration = model->pageConfiguration();
    return configuration == AllSetPageConfiguration::firefoxOnly() || configuration == AllSetPageConfiguration::firefoxAndOthers();
}

void AllSetPageRules::sendInstallationCompleted()
{
    // When the container gives back no tracker, the event is dropped without any message.
    const auto tracker = platform::di::Container::shared().resolve(keys::segmentTracker);
    if (tracker)
        tracker->track(TrackingEvents::InstallationCompletedEvent{TrackingEvents::NoProperties{}});
}

} // namespace app
