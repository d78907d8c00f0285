/*
 * Builds the on-disk queue, the event factory and the uploader from one configuration, then routes
 * each tracked event through them. The factory serialises the event, the queue appends it to disk,
 * and the uploader is nudged once enough events wait. The queue is built first because it creates
 * the folder the anonymous id is read from, and it is then handed to the uploader.
 */
#include "platform/analytics/Analytics.h"

#include "platform/analytics/AnalyticsLog.h"
#include "platform/analytics/AnonymousId.h"
#include "platform/analytics/DiskQueue.h"
#include "platform/analytics/EventFactory.h"
#include "platform/analytics/StorageFolder.h"
#include "platform/analytics/Uploader.h"

#include <stdexcept>

namespace platform::analytics {
namespace {

// Room for the batch envelope around the events: the sending time and the write key.
std::size_t batchEventBytes(const Configuration& configuration)
{
    // With a 32-character write key, one batch's events may take 475,000 - 128 - 192 = 474,680
    // bytes.
    return Analytics::maxBatchBytes - 128 - 6 * configuration.writeKey.size();
}

} // namespace

// The clamp to at least 1 means a configured flushAt of 0 nudges the uploader after every event.
Analytics::Analytics(Configuration configuration) : flushAt_(std::max<std::size_t>(configuration.flushAt, 1))
{
    if (configuration.writeKey.empty()) {
        throw std::invalid_argument("an analytics client needs a write key");
    }
    queue_ = std::make_unique<DiskQueue>(storageFolder(configuration.applicationIdentifier),
                                         configuration.maxQueueBytes, batchEventBytes(configuration));
    events_ = std::make_unique<EventFactory>(configuration, loadOrCreateAnonymousId(queue_->folder()));
    uploader_ = std::make_unique<Uploader>(configuration, *queue_);
}

Analytics::~Analytics() = default;

void Analytics::track(const std::string& name, const std::optional<nlohmann::ordered_json>& properties)
{
    const std::string event = events_->make(name, properties, std::chrono::system_clock::now());
    if (event.size() > maxEventBytes) {
        analyticsLog().error("The analytics event %{public}s is larger than 32 KB; dropped it.", {name});
        return;
    }
    const auto waiting = queue_->append(event);
    // Empty when the write failed; otherwise this client's count since its last seal, so with
    // flushAt 20 the twentieth event wakes the uploader.
    if (waiting && *waiting >= flushAt_) {
        uploader_->eventsWaiting();
    }
}

void Analytics::flush(std::function<void()> completion)
{
    uploader_->flush(std::move(completion));
}

} // namespace platform::analytics
