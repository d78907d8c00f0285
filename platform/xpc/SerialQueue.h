#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::xpc {

/// Runs tasks one at a time, in the order they were posted, on the bounded pool of queue threads; it
/// holds a thread only while it has tasks. It can also watch one file descriptor and keep one
/// deadline, both waited for by the shared event loop.
class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
public:
    using Clock = std::chrono::steady_clock;

    static std::shared_ptr<SerialQueue> create();
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    /// Queues `task`; callable from any thread, also from a task. A task that throws is dropped and
    /// the queue goes on.
    void post(std::function<void()> task);

    /// From a task only: run `onReadable` on the queue whenever `fd` is readable or hung up, and also
    /// when it is writable while that is wanted. Throws platform::Error when it cannot be watched.
    void watch(int fd, std::function<void()> onReadable);
    /// From a task only: whether `onReadable` should also run once the descriptor is writable.
    void setWritableWanted(bool wanted);
    /// From a task only: stop watching.
    void unwatch();

    /// From a task only: run `onExpired` on the queue at `deadline`, replacing the deadline set before.
    void setDeadline(Clock::time_point deadline, std::function<void()> onExpired);
    /// From a task only: drop the deadline.
    void clearDeadline();

private:
    SerialQueue() = default;
    void drain();
    void readable(std::uint64_t registration);
    void expired(std::uint64_t registration);

    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;

    // Touched on the queue only.
    int watched_ = -1;
    std::uint64_t watchRegistration_ = 0;
    std::function<void()> onReadable_;
    /// The event loop no longer watches the descriptor since it last reported it.
    bool disarmed_ = false;
    bool writableWanted_ = false;
    std::uint64_t deadlineRegistration_ = 0;
    std::function<void()> onExpired_;
};

} // namespace platform::xpc
