#include "platform/authorization/ProcessStartTime.h"

#include <fstream>
#include <sstream>
#include <string>

namespace platform::authorization {

std::optional<std::uint64_t> processStartTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return std::nullopt;
    // The command name (field 2) may hold spaces and parentheses: count fields after its last ")".
    const auto end = stat.rfind(')');
    if (end == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(end + 1));
    std::string field;
    for (int index = 3; index < 22; ++index)
        fields >> field;
    std::uint64_t startTime = 0;
    if (!(fields >> startTime))
        return std::nullopt;
    return startTime;
}

} // namespace platform::authorization
