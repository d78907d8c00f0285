#include "platform/servicemanagement/BlessHelperClient.h"

#include "platform/posix/Subprocess.h"
#include "platform/servicemanagement/BlessHelperReport.h"
#include "platform/servicemanagement/ServiceManagementError.h"
#include "platform/servicemanagement/ServiceManagementLog.h"

#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

namespace platform::servicemanagement {

namespace {

// pkexec's statuses when it did not run the program: refused or dismissed, and not authorized or not found.
constexpr int pkexecRefused = 126;
constexpr int pkexecFailed = 127;

} // namespace

const char* BlessHelperClient::helperPath()
{
    return QV_BLESS_HELPER_PATH;
}

void BlessHelperClient::bless(const std::string& label)
{
    // pkexec answers a missing program with the same status as a refusal.
    if (::access(helperPath(), X_OK) != 0)
        throw serviceManagementError(SMErrorCode::toolNotValid, std::string("The bless helper ") + helperPath() + " is not installed");
    posix::SubprocessOutput ended;
    try {
        ended = posix::Subprocess::readOutput({.arguments = {"/usr/bin/pkexec", "--disable-internal-agent", helperPath(), label}});
    } catch (const std::system_error& failure) {
        // Without its end, whatever the bless helper did is unknown: never taken for a success.
        throw serviceManagementError(SMErrorCode::internalFailure, "Could not run pkexec to its end: " + failure.code().message());
    }
    const auto& [status, report] = ended;
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    serviceManagementLog().debug("The bless helper ended with %d: %{public}s", {exitStatus, report});
    if (exitStatus == 0)
        return;
    if (const auto failure = BlessHelperReport::parse(report))
        throw *failure;
    if (exitStatus == pkexecRefused || exitStatus == pkexecFailed)
        throw serviceManagementError(SMErrorCode::authorizationFailure, "pkexec refused to run the bless helper");
    throw serviceManagementError(SMErrorCode::internalFailure, "The bless helper failed");
}

} // namespace platform::servicemanagement
