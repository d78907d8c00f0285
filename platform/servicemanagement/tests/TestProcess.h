#pragma once

#include "platform/posix/Pipe.h"
#include "platform/posix/Subprocess.h"

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::servicemanagement::testing {

/// A program run without a shell for a test: its standard input on a pipe, its standard output (and
/// standard error, when asked) on another, read until an expected text shows up. Otherwise its
/// standard error is the test's.
class TestProcess {
public:
    /// `environment` replaces the test's own when given.
    explicit TestProcess(const std::vector<std::string>& arguments,
                         const std::optional<std::map<std::string, std::string>>& environment = std::nullopt,
                         bool readErrors = false);
    ~TestProcess();

    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    pid_t pid() const { return process_.pid(); }

    void write(const std::string& text);
    /// Reads until the output holds `text` and returns everything up to and including it, consuming
    /// it; nothing when the output ends first or the guard of `limit` passes.
    std::optional<std::string> readUntil(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30));
    /// The next line without its newline.
    std::optional<std::string> readLine() { return trimmed(readUntil("\n")); }
    /// Closes its input and returns the exit status (-1 when killed by a signal).
    int finish();
    /// Ends it with SIGTERM and reaps it.
    void terminate();

private:
    TestProcess(const std::vector<std::string>& arguments, const std::optional<std::map<std::string, std::string>>& environment,
                bool readErrors, posix::Pipe input, posix::Pipe output);
    static std::optional<std::string> trimmed(std::optional<std::string> line);

    posix::Subprocess process_;
    posix::UniqueFd input_;
    posix::UniqueFd output_;
    std::string buffered_;
};

} // namespace platform::servicemanagement::testing
