#include "platform/workspace/RunningApplication.h"

#include "platform/foundation/Error.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform::workspace {

struct RunningApplication::State {
    pid_t pid = 0;
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<int> status;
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
    if (arguments.empty()) {
        failure = EINVAL;
        return std::nullopt;
    }
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    auto state = std::make_shared<State>();
    // posix_spawnp reports a program that cannot be executed as its result.
    if (const int result = posix_spawnp(&state->pid, argv.front(), nullptr, nullptr, argv.data(), environ); result != 0) {
        failure = result;
        return std::nullopt;
    }

    std::thread([state] {
        int status = 0;
        while (waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(state->mutex);
        state->status = status;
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
    state_->ended.wait(lock, [this] { return state_->status.has_value(); });
    return *state_->status;
}

} // namespace platform::workspace
