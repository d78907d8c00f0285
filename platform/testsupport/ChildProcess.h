#pragma once

#include "platform/posix/Pipe.h"
#include "platform/posix/Subprocess.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

/// How a child process starts, beyond its arguments.
struct ChildProcessOptions {
    /// Where its standard error goes (appended); the test's own standard error otherwise.
    std::optional<std::filesystem::path> errorFile;
    /// A descriptor that becomes the child's descriptor 3, as socket activation passes one.
    int descriptorAsFd3 = -1;
};

/// A program run without a shell, its standard input and output on pipes.
class ChildProcess {
public:
    using Options = ChildProcessOptions;

    explicit ChildProcess(const std::vector<std::string>& arguments, const Options& options = {});

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return process_.pid(); }

    /// Writes one line to its standard input.
    void writeLine(const std::string& line);
    /// The next line of output without its newline; nothing when the output ended (or, as a guard
    /// against a hung test, nothing came for a minute).
    std::optional<std::string> readLine();
    /// Writes a line and reads the answer line; "(no answer)" when none came.
    std::string ask(const std::string& line);
    /// Every line until the output ends.
    std::vector<std::string> readAllLines();
    /// Closes its standard input: the end of what it is asked, which asks a service to end.
    void closeInput();

    /// Closes its standard input and waits for its exit status (128 + the signal when one ended it).
    int finish();
    /// Ends it with SIGTERM and waits.
    void terminate();
    /// Kills it at once and waits.
    void kill();

private:
    ChildProcess(const std::vector<std::string>& arguments, const Options& options, posix::Pipe input, posix::Pipe output);
    void signalAndWait(int signal);
    int wait();

    posix::UniqueFd input_;
    posix::UniqueFd output_;
    std::string buffered_;
    /// Killed, if it still runs, before its pipes close.
    posix::Subprocess process_;
};

} // namespace platform::testing
