#include "app/ui/AppDelegate.h"

#include "app/services/AppLogger.h"

#include <atomic>
#include <semaphore>

namespace app {

namespace {

/// What the flush's completion shares with the waiting thread; it may outlive the wait.
struct FlushSignal {
    std::binary_semaphore flushed{0};
    std::atomic<bool> abandoned = false;
};

} // namespace

AppDelegate::AppDelegate(std::chrono::milliseconds flushWait, QObject* parent) : QObject(parent), flushWait_(flushWait)
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    analytics();
}

void AppDelegate::applicationWillTerminate()
{
    // A blessing waiting for the password would otherwise keep the process alive, and install the
    // daemon if the user answered after the window had gone.
    security_->authorizationCancelAll();
    auto signal = std::make_shared<FlushSignal>();
    const auto& client = analytics();
    if (!client)
        return;
    client->flush([signal] {
        // A completion after the wait was given up comes from the client's teardown, not a flush.
        if (signal->abandoned)
            return;
        logger().notice("Flushed tracking events.");
        signal->flushed.release();
    });
    if (signal->flushed.try_acquire_for(flushWait_))
        return;
    signal->abandoned = true;
    logger().error("Tracking events were not flushed within %ld ms; quitting without them.",
                   {static_cast<long>(flushWait_.count())});
}

} // namespace app
