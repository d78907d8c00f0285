#pragma once

#include <cstdlib>
#include <string>

namespace qvdaemon::testing {

/// Why this test cannot run under the service manager of its own namespace, or nothing when it runs
/// there (the fixture runs it inside, or here with the reason when the namespace could not start).
inline std::string serviceManagerUnavailable()
{
    if (std::getenv("QV_SERVICE_MANAGER_NAMESPACE") != nullptr)
        return {};
    const char* why = std::getenv("QV_SERVICE_MANAGER_UNAVAILABLE");
    return std::string("needs the service manager's namespace: ") + (why != nullptr ? why : "not run by its fixture");
}

} // namespace qvdaemon::testing
