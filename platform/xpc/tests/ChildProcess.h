#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::xpc::testing {

/// A program run without a shell, with pipes on its standard input and output.
class ChildProcess {
public:
    /// Starts `arguments`; `socketAsFd3`, when not -1, becomes the child's descriptor 3.
    explicit ChildProcess(const std::vector<std::string>& arguments, int socketAsFd3 = -1);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    /// The next line of output without its newline; empty when the output ended (or, as a guard
    /// against a hung test, nothing came for a minute).
    std::string readLine();
    /// Every line until the output ends.
    std::vector<std::string> readAllLines();

    /// Closes its standard input, which asks a service to end, and waits for its exit status.
    int finish();
    /// Kills it at once and waits.
    void kill();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
    bool reaped_ = false;
};

} // namespace platform::xpc::testing
