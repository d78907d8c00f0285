#pragma once

#include <exception>
#include <string>

namespace platform::cli {

/// Parsing ended with something to show instead of a command to run (help, a version, a completion
/// script): the text goes to standard output and the process ends with status 0.
class CleanExit : public std::exception {
public:
    explicit CleanExit(std::string output) : output_(std::move(output)) {}
    const std::string& output() const { return output_; }
    const char* what() const noexcept override { return "clean exit"; }

private:
    std::string output_;
};

} // namespace platform::cli
