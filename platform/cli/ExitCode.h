#pragma once

#include <exception>

namespace platform::cli {

/// Thrown by a command to end the process with a status; nothing more is printed.
class ExitCode : public std::exception {
public:
    explicit ExitCode(int status) : status_(status) {}
    int status() const { return status_; }
    const char* what() const noexcept override { return "exit code"; }

private:
    int status_;
};

} // namespace platform::cli
