#pragma once

#include "platform/xpc/UniqueFd.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::xpc {

/// Runs tasks one at a time, in the order they were posted, on a thread of its own that starts with
/// the first task; it can also watch one file descriptor and run a callback when it is readable.
class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
public:
    static std::shared_ptr<SerialQueue> create();
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    /// Queues `task`; callable from any thread, also from a task.
    void post(std::function<void()> task);

    /// From a task only: run `onReadable` on the queue whenever `fd` is readable or hung up.
    void watch(int fd, std::function<void()> onReadable);
    /// From a task only: stop watching.
    void unwatch();

    /// Lets the thread end once the tasks posted so far have run.
    void close();

private:
    SerialQueue();
    void run();

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool started_ = false;
    bool closed_ = false;
    UniqueFd wakeup_;
    UniqueFd events_; // epoll set of the wake-up descriptor and the watched one

    int watched_ = -1;
    std::function<void()> onReadable_;
};

} // namespace platform::xpc
