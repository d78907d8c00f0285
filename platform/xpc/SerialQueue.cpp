#include "platform/xpc/SerialQueue.h"

#include "platform/foundation/Error.h"
#include "platform/xpc/QueueThreads.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>

namespace platform::xpc {

std::shared_ptr<SerialQueue> SerialQueue::create()
{
    return std::shared_ptr<SerialQueue>(new SerialQueue());
}

SerialQueue::SerialQueue() : wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), events_(::epoll_create1(EPOLL_CLOEXEC))
{
    if (!wakeup_.valid() || !events_.valid())
        throw platform::Error::posix(errno);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeup_.get();
    if (::epoll_ctl(events_.get(), EPOLL_CTL_ADD, wakeup_.get(), &event) != 0)
        throw platform::Error::posix(errno);
}

SerialQueue::~SerialQueue() = default;

void SerialQueue::post(std::function<void()> task)
{
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        start = !std::exchange(started_, true);
    }
    if (start) {
        // The thread keeps the queue alive until it has been closed and drained.
        runOnQueueThread([self = shared_from_this()] { self->run(); });
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeup_.get(), &one, sizeof one);
}

void SerialQueue::watch(int fd, std::function<void()> onReadable)
{
    unwatch();
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(events_.get(), EPOLL_CTL_ADD, fd, &event) != 0)
        throw platform::Error::posix(errno);
    watched_ = fd;
    onReadable_ = std::move(onReadable);
}

void SerialQueue::unwatch()
{
    if (watched_ >= 0)
        ::epoll_ctl(events_.get(), EPOLL_CTL_DEL, watched_, nullptr);
    watched_ = -1;
    onReadable_ = nullptr;
}

void SerialQueue::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        if (!started_)
            return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeup_.get(), &one, sizeof one);
}

void SerialQueue::run()
{
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(tasks_);
            if (batch.empty() && closed_)
                break;
        }
        if (!batch.empty()) {
            for (auto& task : batch) {
                task();
                task = nullptr;
            }
            continue;
        }

        epoll_event ready[2];
        const int count = ::epoll_wait(events_.get(), ready, 2, -1);
        for (int i = 0; i < count; ++i) {
            if (ready[i].data.fd == wakeup_.get()) {
                std::uint64_t value = 0;
                [[maybe_unused]] const auto read = ::read(wakeup_.get(), &value, sizeof value);
            } else if (ready[i].data.fd == watched_) {
                // Hold the callback while it runs: it may unwatch, which drops the stored one.
                const auto callback = onReadable_;
                callback();
            }
        }
    }
    unwatch();
}

} // namespace platform::xpc
