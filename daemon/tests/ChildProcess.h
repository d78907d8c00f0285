#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvdaemon::testing {

/// A program run without a shell, its standard input and output on pipes and its standard error,
/// when asked, in a file.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments,
                          const std::optional<std::filesystem::path>& errorFile = std::nullopt);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    /// Writes one line to its standard input.
    void writeLine(const std::string& line);
    /// The next line of output without its newline; nothing when the output ended (or, as a guard
    /// against a hung test, nothing came for a minute).
    std::optional<std::string> readLine();
    /// Writes a line and reads the answer line; "(no answer)" when none came.
    std::string ask(const std::string& line);
    /// Closes its standard input: the end of what it is asked.
    void closeInput();
    /// Every line until the output ends.
    std::vector<std::string> readAllLines();

    /// Closes its standard input and waits for its exit status.
    int finish();
    /// Ends it with SIGTERM and waits.
    void terminate();

private:
    int wait();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
    bool reaped_ = false;
};

} // namespace qvdaemon::testing
