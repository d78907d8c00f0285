#pragma once

#include <stdexcept>
#include <string>

namespace platform {

/// A platform error: a domain, a code and a message, like the error objects of the system we stand in for.
class Error : public std::runtime_error {
public:
    Error(std::string domain, long code, std::string message);

    /// An error in the POSIX domain for an errno value, with the system's text for it.
    static Error posix(int errnoValue);

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const std::string& message() const { return message_; }

    /// `Error Domain=<domain> Code=<code> "<message>"`.
    std::string description() const;

    friend bool operator==(const Error& a, const Error& b) { return a.domain_ == b.domain_ && a.code_ == b.code_; }

    static constexpr const char* posixDomain = "NSPOSIXErrorDomain";

private:
    std::string domain_;
    long code_;
    std::string message_;
};

} // namespace platform
