/*
 * Runs one detached thread that blocks in epoll_wait on every registered descriptor and deadline,
 * plus an eventfd used to interrupt the wait, and hands each due registration to its callback.
 * Watches and deadlines draw numbers from one mutex-guarded counter, so a registration number
 * names exactly one of either. Callbacks are gathered under the lock and run after it is released,
 * so they may call watch, rearm, forget, after or cancel without deadlocking. Descriptors are
 * one-shot: after its callback, a descriptor reports nothing more until rearm.
 */
#include "platform/xpc/EventLoop.h"

#include "platform/foundation/Error.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::xpc {

namespace {
// Registration 0 marks the eventfd; next_ starts at 1, so no watch or deadline ever gets this
// number.
constexpr std::uint64_t wakeupRegistration = 0;
}

EventLoop& EventLoop::shared()
{
    // Never destroyed: its thread may still run while the process exits.
    static EventLoop* const loop = new EventLoop;
    return *loop;
}

// Both descriptors are close-on-exec, and the eventfd is non-blocking so wake never stalls its
// caller. The thread starts only after the eventfd is registered, and it is detached because the
// loop lives until the process exits.
EventLoop::EventLoop() : events_(::epoll_create1(EPOLL_CLOEXEC)), wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!events_.valid() || !wakeup_.valid())
        throw platform::Error::posix(errno);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = wakeupRegistration;
    if (::epoll_ctl(events_.get(), EPOLL_CTL_ADD, wakeup_.get(), &event) != 0)
        throw platform::Error::posix(errno);
    thread_ = std::thread([this] { run(); });
    thread_.detach();
}

std::uint64_t EventLoop::watch(int fd, Notify readable)
{
    std::lock_guard lock(mutex_);
    const std::uint64_t registration = next_++;
    epoll_event event{};
    // EPOLLONESHOT disables the descriptor after one event, so its callback is not repeated while
    // that work is still queued. EPOLLRDHUP reports a peer's hang-up as an event too.
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.u64 = registration;
    if (::epoll_ctl(events_.get(), EPOLL_CTL_ADD, fd, &event) != 0)
        throw platform::Error::posix(errno);
    watches_.emplace(registration, std::move(readable));
    return registration;
}

void EventLoop::rearm(std::uint64_t registration, int fd, bool writable)
{
    std::lock_guard lock(mutex_);
    if (!watches_.contains(registration))
        return;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT | (writable ? EPOLLOUT : 0u);
    event.data.u64 = registration;
    ::epoll_ctl(events_.get(), EPOLL_CTL_MOD, fd, &event);
}

void EventLoop::forget(std::uint64_t registration, int fd)
{
    std::lock_guard lock(mutex_);
    if (watches_.erase(registration) != 0)
        ::epoll_ctl(events_.get(), EPOLL_CTL_DEL, fd, nullptr);
}

std::uint64_t EventLoop::after(Clock::time_point deadline, Notify expired)
{
    std::uint64_t registration;
    bool sooner;
    {
        std::lock_guard lock(mutex_);
        registration = next_++;
        deadlines_.emplace(registration, std::make_pair(deadline, std::move(expired)));
        sooner = deadline < wakeAt_;
    }
    // The loop only needs waking for a deadline before the one it already waits for.
    if (sooner)
        wake();
    return registration;
}

void EventLoop::cancel(std::uint64_t registration)
{
    std::lock_guard lock(mutex_);
    deadlines_.erase(registration);
}

void EventLoop::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeup_.get(), &one, sizeof one);
}

void EventLoop::run()
{
    std::vector<epoll_event> ready(64);
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard lock(mutex_);
            const auto now = Clock::now();
            // wakeAt_ is recomputed each turn as the earliest deadline. It is then lowered to the
            // moment this wait actually ends, so after() can tell whether a new deadline comes
            // before it.
            wakeAt_ = Clock::time_point::max();
            for (const auto& [registration, entry] : deadlines_)
                wakeAt_ = std::min(wakeAt_, entry.first);
            if (wakeAt_ != Clock::time_point::max()) {
                // Rounded up so the wait does not end just short of the deadline and spin: 2.3 ms
                // left waits 3 ms. A past deadline waits 0, and no wait is longer than 60 000 ms.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt_ - now).count();
                timeout = left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
                wakeAt_ = std::min(wakeAt_, now + std::chrono::milliseconds(timeout));
            }
        }
        const int count = ::epoll_wait(events_.get(), ready.data(), static_cast<int>(ready.size()), timeout);
        std::vector<std::pair<std::uint64_t, Notify>> due;
        {
            std::lock_guard lock(mutex_);
            for (int i = 0; i < count; ++i) {
                const std::uint64_t registration = ready[i].data.u64;
                // Reading the eventfd resets its counter; otherwise the level-triggered EPOLLIN
                // would report it on every turn.
                if (registration == wakeupRegistration) {
                    std::uint64_t value = 0;
                    [[maybe_unused]] const auto read = ::read(wakeup_.get(), &value, sizeof value);
                    continue;
                }
                // A watch forgotten after epoll reported it is skipped here. Its callback is
                // copied because the watch stays registered for rearm, whereas due deadlines are
                // moved out and erased, so each one fires once.
                const auto found = watches_.find(registration);
                if (found != watches_.end())
                    due.emplace_back(registration, found->second);
            }
            const auto now = Clock::now();
            for (auto it = deadlines_.begin(); it != deadlines_.end();) {
                if (it->second.first <= now) {
                    due.emplace_back(it->first, std::move(it->second.second));
                    it = deadlines_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto& [registration, notify] : due) {
            try {
                notify(registration);
            } catch (...) {
                // A callback only posts work; one that cannot must not end the loop for everyone.
            }
        }
    }
}

} // namespace platform::xpc
