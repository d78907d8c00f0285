/*
 * Writes and reads the one line the bless helper prints for its caller. failure writes "error
 * <code> <message>\n", and parse reads that layout back into a service-management error, so the
 * two must stay in step.
 */
#include "platform/servicemanagement/BlessHelperReport.h"

#include "platform/servicemanagement/ServiceManagementError.h"

#include <charconv>

namespace platform::servicemanagement {

std::string BlessHelperReport::success()
{
    return "ok\n";
}

std::string BlessHelperReport::failure(const platform::Error& error)
{
    std::string message = error.message();
    // A newline inside the message would break the one-line format.
    for (char& c : message)
        if (c == '\n')
            c = ' ';
    // Errors of other layers reach the caller as blessing's own internal failure.
    const long code = error.domain() == kSMErrorDomainLaunchd ? error.code() : static_cast<long>(SMErrorCode::internalFailure);
    return "error " + std::to_string(code) + " " + message + "\n";
}

std::optional<platform::Error> BlessHelperReport::parse(std::string_view line)
{
    constexpr std::string_view prefix = "error ";
    if (!line.starts_with(prefix))
        return std::nullopt;
    line.remove_prefix(prefix.size());
    long code = 0;
    const auto [end, result] = std::from_chars(line.data(), line.data() + line.size(), code);
    // This rejects a missing or overflowing code, and a code with no space after it; "error 5
    // denied\n" gives code 5 and message "denied".
    if (result != std::errc() || end == line.data() + line.size() || *end != ' ')
        return std::nullopt;
    std::string message(end + 1, line.data() + line.size());
    // Only one trailing newline is dropped.
    if (!message.empty() && message.back() == '\n')
        message.pop_back();
    return serviceManagementError(static_cast<SMErrorCode>(code), message);
}

} // namespace platform::servicemanagement
