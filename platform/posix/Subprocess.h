#pragma once

#include "platform/posix/UniqueFd.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::posix {

/// How a child process starts.
struct SubprocessOptions {
    /// The program first, then its arguments; no shell in between.
    std::vector<std::string> arguments;
    /// Whether a program named without a '/' is looked up through this process's PATH.
    bool searchPath = false;
    /// `NAME=value` entries replacing the environment; this process's own when not given.
    std::optional<std::vector<std::string>> environment;
    /// Descriptors of the child (first) made copies of this process's (second), as standard output
    /// onto a pipe or a listening socket onto 3. Standard input, output and error not named here are
    /// this process's; every other descriptor is closed in the child.
    std::vector<std::pair<int, int>> descriptors;
    /// Runs in the child just before the program replaces it. It shares this process's memory until
    /// then, so the step may make async-signal-safe calls only, and allocate nothing.
    void (*beforeExec)() = nullptr;
};

/// How a program run to its end ended, and what it wrote to its standard output.
struct SubprocessOutput {
    /// The wait status (`WIFEXITED`, ...).
    int status = 0;
    std::string output;
};

/// A child process, started without copying this process's memory (the child shares it until the
/// program runs, as vfork does) with every argument prepared before: between the start and the exec
/// nothing is allocated and only async-signal-safe calls are made. A program that cannot be run is
/// reported as the start's failure, with its errno. The owner reaps the child: one still running
/// when its `Subprocess` goes is killed first.
class Subprocess {
public:
    using Options = SubprocessOptions;

    /// Throws `std::system_error` (the exec's errno when the program could not be run).
    static Subprocess start(const Options& options);
    /// Runs the program in a session of its own, reparented away from this process (its parent
    /// leaves as soon as it runs), in the folder `/`; returns once it runs. Nothing of it is left to
    /// reap. Throws as `start` does.
    static void startDetached(const Options& options);
    /// Runs the program to its end with its standard output on a pipe read here. Throws as `start`
    /// and `wait` do.
    static SubprocessOutput readOutput(Options options);

    Subprocess(Subprocess&& other) noexcept;
    Subprocess& operator=(Subprocess&&) = delete;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    ~Subprocess();

    pid_t pid() const { return pid_; }

    /// Blocks until the child ends and reaps it; answers its wait status (`WIFEXITED`, ...). Once it
    /// is reaped, answers the same status again. Throws `std::system_error` when its status cannot be
    /// had (this process ignores SIGCHLD, or another wait took it): no status is made up for it.
    int wait();
    /// As `wait`, but nothing when the child still runs after `limit`.
    std::optional<int> waitFor(std::chrono::milliseconds limit);
    /// Sends a signal unless the child was reaped already; a pid reused since cannot receive it.
    void signal(int signal);

private:
    Subprocess(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}

    pid_t pid_ = -1;
    UniqueFd pidfd_;
    std::optional<int> status_;
};

} // namespace platform::posix
