#include "platform/xpc/SerialQueue.h"

#include "platform/xpc/EventLoop.h"
#include "platform/xpc/QueueThreads.h"

#include <poll.h>

namespace platform::xpc {

namespace {
// Tasks run in one turn before the queue yields its thread to the other queues.
constexpr int tasksPerTurn = 64;
// How long a queue that ran out of tasks keeps its thread to wait for its descriptor, where the next
// message of a conversation usually arrives: it is then read at once rather than through the event
// loop and a thread of the pool. Only while no other queue waits for a thread.
constexpr int lingerMilliseconds = 1;
} // namespace

std::shared_ptr<SerialQueue> SerialQueue::create()
{
    return std::shared_ptr<SerialQueue>(new SerialQueue());
}

SerialQueue::~SerialQueue()
{
    unwatch();
    clearDeadline();
}

void SerialQueue::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (std::exchange(scheduled_, true))
            return;
    }
    // The turn keeps the queue alive until its tasks have run.
    runOnQueueThread([self = shared_from_this()] { self->drain(); });
}

void SerialQueue::drain()
{
    for (int turn = 0; turn < tasksPerTurn; ++turn) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
        }
        if (!task && disarmed_) {
            pollfd entry{watched_, static_cast<short>(POLLIN | (writableWanted_ ? POLLOUT : 0)), 0};
            if (::poll(&entry, 1, queueThreadAwaited() ? 0 : lingerMilliseconds) > 0) {
                task = [this] { readable(watchRegistration_); };
            } else {
                EventLoop::shared().rearm(watchRegistration_, watched_, writableWanted_);
                disarmed_ = false;
            }
        }
        if (!task) {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                scheduled_ = false;
                return;
            }
            continue;
        }
        try {
            task();
        } catch (...) {
            // No exception leaves a queue thread: what failed is dropped, the queue goes on.
        }
        // Another connection waits for a thread: this one takes its turn again behind it.
        if (queueThreadAwaited())
            break;
    }
    runOnQueueThread([self = shared_from_this()] { self->drain(); });
}

void SerialQueue::watch(int fd, std::function<void()> onReadable)
{
    unwatch();
    watchRegistration_ = EventLoop::shared().watch(fd, [weak = weak_from_this()](std::uint64_t registration) {
        if (const auto self = weak.lock())
            self->post([self, registration] { self->readable(registration); });
    });
    watched_ = fd;
    onReadable_ = std::move(onReadable);
}

void SerialQueue::readable(std::uint64_t registration)
{
    if (registration != watchRegistration_ || !onReadable_)
        return;
    // Reported once, the descriptor is not watched again until the queue runs out of work (see drain).
    disarmed_ = true;
    // Hold the callback while it runs: it may unwatch, which drops the stored one.
    const auto callback = onReadable_;
    callback();
}

void SerialQueue::setWritableWanted(bool wanted)
{
    if (wanted == writableWanted_ || watchRegistration_ == 0)
        return;
    writableWanted_ = wanted;
    // While the loop watches, tell it now; otherwise the rearm after this turn does.
    if (!disarmed_)
        EventLoop::shared().rearm(watchRegistration_, watched_, wanted);
}

void SerialQueue::unwatch()
{
    if (watchRegistration_ != 0)
        EventLoop::shared().forget(watchRegistration_, watched_);
    watchRegistration_ = 0;
    watched_ = -1;
    disarmed_ = false;
    writableWanted_ = false;
    onReadable_ = nullptr;
}

void SerialQueue::setDeadline(Clock::time_point deadline, std::function<void()> onExpired)
{
    clearDeadline();
    deadlineRegistration_ = EventLoop::shared().after(deadline, [weak = weak_from_this()](std::uint64_t registration) {
        if (const auto self = weak.lock())
            self->post([self, registration] { self->expired(registration); });
    });
    onExpired_ = std::move(onExpired);
}

void SerialQueue::expired(std::uint64_t registration)
{
    if (registration != deadlineRegistration_ || !onExpired_)
        return;
    deadlineRegistration_ = 0;
    const auto callback = std::exchange(onExpired_, nullptr);
    callback();
}

void SerialQueue::clearDeadline()
{
    if (deadlineRegistration_ != 0)
        EventLoop::shared().cancel(deadlineRegistration_);
    deadlineRegistration_ = 0;
    onExpired_ = nullptr;
}

} // namespace platform::xpc
