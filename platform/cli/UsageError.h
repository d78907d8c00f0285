#pragma once

#include <stdexcept>
#include <string>

namespace platform::cli {

/// The parser rejected the command line. `what()` is the parser's message; `text()` is what goes to
/// standard error: the message with the command's usage and where to find help.
class UsageError : public std::runtime_error {
public:
    UsageError(const std::string& message, std::string text) : std::runtime_error(message), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace platform::cli
