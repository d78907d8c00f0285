#include "platform/xpc/QueueThreads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::xpc {

namespace {

// Idle threads beyond this many end rather than wait.
constexpr std::size_t maximumIdleThreads = 16;

struct Pool {
    std::mutex mutex;
    std::condition_variable workArrived;
    std::deque<std::function<void()>> work;
    std::size_t idle = 0;
};

// Never destroyed: parked threads may still wait on it while the process exits.
Pool& pool()
{
    static Pool* const shared = new Pool;
    return *shared;
}

void work(std::function<void()> job)
{
    Pool& shared = pool();
    for (;;) {
        job();
        job = nullptr;
        std::unique_lock lock(shared.mutex);
        if (shared.idle >= maximumIdleThreads)
            return;
        ++shared.idle;
        shared.workArrived.wait(lock, [&] { return !shared.work.empty(); });
        --shared.idle;
        job = std::move(shared.work.front());
        shared.work.pop_front();
    }
}

} // namespace

void runOnQueueThread(std::function<void()> job)
{
    Pool& shared = pool();
    {
        std::lock_guard lock(shared.mutex);
        if (shared.idle > shared.work.size()) {
            shared.work.push_back(std::move(job));
            shared.workArrived.notify_one();
            return;
        }
    }
    std::thread(work, std::move(job)).detach();
}

} // namespace platform::xpc
