#pragma once

#include "platform/posix/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::xpc {

/// One thread that waits for every watched descriptor and deadline of the process and hands each
/// event to whoever registered it, so that a connection costs no thread of its own while it waits.
class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    /// Called on the loop's thread with the registration that is due; it should only post work.
    using Notify = std::function<void(std::uint64_t registration)>;

    static EventLoop& shared();

    /// Calls `readable` once `fd` is readable or hung up, then not again until `rearm`; `rearm` may
    /// also ask for the moment it becomes writable. Returns the registration; throws platform::Error.
    std::uint64_t watch(int fd, Notify readable);
    void rearm(std::uint64_t registration, int fd, bool writable);
    /// Ends a registration; a callback already under way may still run once.
    void forget(std::uint64_t registration, int fd);

    /// Calls `expired` once at `deadline`, unless cancelled first. Returns the registration.
    std::uint64_t after(Clock::time_point deadline, Notify expired);
    void cancel(std::uint64_t registration);

private:
    EventLoop();
    void run();
    void wake();

    posix::UniqueFd events_;
    posix::UniqueFd wakeup_;
    std::mutex mutex_;
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, Notify> watches_;
    std::map<std::uint64_t, std::pair<Clock::time_point, Notify>> deadlines_;
    /// When the loop wakes next at the latest.
    Clock::time_point wakeAt_ = Clock::time_point::max();
    std::thread thread_;
};

} // namespace platform::xpc
