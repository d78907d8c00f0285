#include "platform/xpc/QueueThreads.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::xpc {

namespace {

// A job is one turn of a serial queue; a connection holds a thread only while it has work.
constexpr std::size_t maximumThreads = 32;

struct Pool {
    std::mutex mutex;
    std::condition_variable workArrived;
    std::deque<std::function<void()>> work;
    std::size_t threads = 0;
    std::size_t idle = 0;
    /// Threads made that have not looked for work yet: each takes a job once it starts.
    std::size_t starting = 0;
    /// Jobs no idle thread is about to take; read without the lock after every task of a queue.
    std::atomic<std::size_t> unserved{0};
};

void recount(Pool& shared)
{
    const std::size_t takers = shared.idle + shared.starting;
    shared.unserved.store(shared.work.size() > takers ? shared.work.size() - takers : 0, std::memory_order_relaxed);
}

// Never destroyed: parked threads may still wait on it while the process exits.
Pool& pool()
{
    static Pool* const shared = new Pool;
    return *shared;
}

void work()
{
    Pool& shared = pool();
    std::unique_lock lock(shared.mutex);
    --shared.starting;
    for (;;) {
        ++shared.idle;
        shared.workArrived.wait(lock, [&] { return !shared.work.empty(); });
        --shared.idle;
        auto job = std::move(shared.work.front());
        shared.work.pop_front();
        recount(shared);
        lock.unlock();
        try {
            job();
        } catch (...) {
            // The jobs catch their own failures; nothing may end a pool thread.
        }
        job = nullptr;
        lock.lock();
    }
}

} // namespace

bool queueThreadAwaited()
{
    return pool().unserved.load(std::memory_order_relaxed) != 0;
}

void runOnQueueThread(std::function<void()> job)
{
    Pool& shared = pool();
    std::lock_guard lock(shared.mutex);
    shared.work.push_back(std::move(job));
    recount(shared);
    if (shared.idle + shared.starting >= shared.work.size() || shared.threads >= maximumThreads) {
        shared.workArrived.notify_one();
        return;
    }
    try {
        std::thread(work).detach();
        ++shared.threads;
        ++shared.starting;
        recount(shared);
    } catch (const std::system_error&) {
        // Out of threads for now: a running one takes the job when it is free.
        shared.workArrived.notify_one();
    }
}

} // namespace platform::xpc
