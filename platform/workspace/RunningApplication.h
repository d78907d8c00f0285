#pragma once

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::workspace {

/// A process that the workspace started. A thread of its own reaps it when it ends, so nothing is
/// left behind whether or not anyone waits for it.
class RunningApplication {
public:
    /// Starts the program (looked up through PATH unless it holds a '/') with exactly these
    /// arguments, no shell in between; throws `platform::Error` (POSIX domain) when it cannot start.
    static RunningApplication launch(const std::vector<std::string>& arguments);
    /// The same without throwing: nothing when the program cannot start, its errno in `failure`.
    static std::optional<RunningApplication> start(const std::vector<std::string>& arguments, int& failure);

    pid_t processIdentifier() const;
    /// Blocks until the process ends; answers its wait status, or throws `platform::Error` (POSIX
    /// domain) when its status cannot be had.
    int waitUntilExit() const;

private:
    struct State;
    explicit RunningApplication(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

} // namespace platform::workspace
