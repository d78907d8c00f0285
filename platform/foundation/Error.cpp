/*
 * Builds the text of an `Error` once, at construction, and stores it as the `runtime_error`
 * message. `description` returns that text. `posix` fills in the POSIX domain with the system's
 * text for an errno value.
 */
#include "platform/foundation/Error.h"

#include <cstring>

namespace platform {

namespace {
std::string describe(const std::string& domain, long code, const std::string& message)
{
    // Example: domain `D`, code 2 and message `m` give `Error Domain=D Code=2 "m"`.
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + message + "\"";
}
} // namespace

Error::Error(std::string domain, long code, std::string message)
    : std::runtime_error(describe(domain, code, message)), domain_(std::move(domain)), code_(code),
      message_(std::move(message))
{
}

Error Error::posix(int errnoValue)
{
    return Error(posixDomain, errnoValue, std::strerror(errnoValue));
}

std::string Error::description() const
{
    return what();
}

} // namespace platform
