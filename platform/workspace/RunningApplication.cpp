/*
 * Starts a subprocess and hands it to a detached thread that waits for it and publishes the
 * outcome in a `State`. That state is shared by the thread and by every copy of the handle.
 * `waitUntilExit` blocks on the state's condition variable until the thread has set `over`.
 * Because the thread holds its own reference, the state lives on after the last handle is gone.
 */
#include "platform/workspace/RunningApplication.h"

#include "platform/foundation/Error.h"
#include "platform/posix/Subprocess.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace platform::workspace {

// All fields but `pid` are written once, by the waiting thread under `mutex`; `failure` matters
// only when `status` is empty.
struct RunningApplication::State {
    pid_t pid = 0;
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    /// The wait status, or the errno of a wait that could not have it.
    std::optional<int> status;
    int failure = 0;
};

RunningApplication RunningApplication::launch(const std::vector<std::string>& arguments)
{
    int failure = 0;
    auto started = start(arguments, failure);
    if (!started)
        throw Error::posix(failure);
    return std::move(*started);
}

std::optional<RunningApplication> RunningApplication::start(const std::vector<std::string>& arguments, int& failure)
{
    std::optional<posix::Subprocess> started;
    try {
        // The `system_error` that `Subprocess::start` throws carries the errno, which is passed
        // back through `failure`.
        started.emplace(posix::Subprocess::start({.arguments = arguments, .searchPath = true}));
    } catch (const std::system_error& error) {
        failure = error.code().value();
        return std::nullopt;
    }
    auto state = std::make_shared<State>();
    // The pid is copied out before the child object is moved into the thread.
    state->pid = started->pid();
    // The state is captured by value, so the thread keeps it alive even when no handle is left.
    std::thread([state, child = std::move(*started)]() mutable {
        std::optional<int> status;
        int waitFailure = 0;
        try {
            status = child.wait();
        } catch (const std::system_error& error) {
            // The kernel took its status (this process ignores SIGCHLD); it has ended all the same.
            waitFailure = error.code().value();
        }
        // The lock is taken only after the blocking wait, so readers are never held up while the
        // child runs.
        std::lock_guard lock(state->mutex);
        state->over = true;
        state->status = status;
        state->failure = waitFailure;
        state->ended.notify_all();
    }).detach();
    return RunningApplication(std::move(state));
}

pid_t RunningApplication::processIdentifier() const
{
    return state_->pid;
}

int RunningApplication::waitUntilExit() const
{
    std::unique_lock lock(state_->mutex);
    // The predicate covers spurious wakeups and a thread that ended before this call.
    state_->ended.wait(lock, [this] { return state_->over; });
    if (!state_->status)
        throw Error::posix(state_->failure);
    return *state_->status;
}

} // namespace platform::workspace
