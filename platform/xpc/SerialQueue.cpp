#include "platform/xpc/SerialQueue.h"

#include "platform/foundation/Error.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>

namespace platform::xpc {

std::shared_ptr<SerialQueue> SerialQueue::create()
{
    return std::shared_ptr<SerialQueue>(new SerialQueue());
}

SerialQueue::SerialQueue() : wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!wakeup_.valid())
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
        std::thread([self = shared_from_this()] { self->run(); }).detach();
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeup_.get(), &one, sizeof one);
}

void SerialQueue::watch(int fd, std::function<void()> onReadable)
{
    watched_ = fd;
    onReadable_ = std::move(onReadable);
}

void SerialQueue::unwatch()
{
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

bool SerialQueue::isCurrent() const
{
    std::lock_guard lock(mutex_);
    return thread_ == std::this_thread::get_id();
}

void SerialQueue::run()
{
    {
        std::lock_guard lock(mutex_);
        thread_ = std::this_thread::get_id();
    }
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

        pollfd entries[2] = {{wakeup_.get(), POLLIN, 0}, {watched_, POLLIN, 0}};
        const int count = ::poll(entries, watched_ >= 0 ? 2 : 1, -1);
        if (count < 0)
            continue;
        if ((entries[0].revents & POLLIN) != 0) {
            std::uint64_t value = 0;
            [[maybe_unused]] const auto read = ::read(wakeup_.get(), &value, sizeof value);
        }
        if (watched_ >= 0 && entries[1].revents != 0) {
            // Hold the callback while it runs: it may unwatch, which drops the stored one.
            const auto callback = onReadable_;
            callback();
        }
    }
    unwatch();
}

} // namespace platform::xpc
