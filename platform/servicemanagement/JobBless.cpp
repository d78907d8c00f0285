/*
 * Carries out blessing for a caller. After checking the domain and the administrator right, a root
 * process installs directly with BlessInstaller. Any other process first runs the same bundle and
 * signature checks itself, then hands off to the bless helper through pkexec. SMJobBless turns any
 * thrown platform error into a false result and an optional error value.
 */
#include "platform/servicemanagement/JobBless.h"

#include "platform/authorization/Authorization.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PlatformRoot.h"
#include "platform/posix/UniqueFd.h"
#include "platform/servicemanagement/BlessHelperClient.h"
#include "platform/servicemanagement/BlessInstaller.h"
#include "platform/servicemanagement/BundledHelper.h"
#include "platform/servicemanagement/HelperChecks.h"
#include "platform/servicemanagement/ServiceManagementError.h"
#include "platform/servicemanagement/ServiceManagementLog.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::servicemanagement {

namespace {

posix::UniqueFd openReadable(const std::filesystem::path& path)
{
    posix::UniqueFd file = posix::UniqueFd::open(path, O_RDONLY);
    // A failed open becomes internalFailure, with the path in the message.
    if (!file.valid())
        throw serviceManagementError(SMErrorCode::internalFailure, "Could not open " + path.string());
    return file;
}

void bless(std::string_view domain, const std::string& label, platform::authorization::AuthorizationRef authorization)
{
    // kSMDomainUserLaunchd and any other string are refused.
    if (domain != kSMDomainSystemLaunchd)
        throw serviceManagementError(SMErrorCode::internalFailure, "Only the system domain takes blessed jobs");
    if (!platform::authorization::authorizationHoldsRight(authorization, platform::authorization::kAuthorizationRightAdmin))
        throw serviceManagementError(SMErrorCode::authorizationFailure, "The authorization does not hold the administrator right");

    const auto& bundlePath = Bundle::main().bundlePath();
    // /proc/self/exe opens the file of the running program, which serves as the caller's
    // executable in every signature check.
    const posix::UniqueFd self = openReadable("/proc/self/exe");
    // The effective UID decides the path: root installs directly, and anyone else goes through
    // pkexec.
    if (::geteuid() == 0) {
        // The installer checks the copy it puts in place.
        BlessInstaller::install(bundlePath, label, self.get(), platformRoot());
        return;
    }
    // Checked here first so that a helper or caller that cannot pass never reaches root, which checks again.
    const BundledHelper helper = BundledHelper::find(bundlePath, label, self.get());
    checkHelperSignature(helper.file.get(), helper);
    checkAuthorizedClient(helper.file.get(), self.get());
    // The returned list is discarded; the call is made only so it throws when the list is missing
    // or wrong.
    embeddedLaunchdPlist(helper.file.get(), label);
    // The helper is handed only the label, so root repeats every check itself.
    BlessHelperClient::bless(label);
}

} // namespace

bool SMJobBless(std::string_view domain, const std::string& label, platform::authorization::AuthorizationRef authorization,
                std::optional<platform::Error>* error)
{
    try {
        bless(domain, label, authorization);
        serviceManagementLog().info("Blessed %{public}s", {label});
        return true;
    } catch (const platform::Error& failure) {
        serviceManagementLog().error("Blessing %{public}s failed: %{public}@", {label, failure});
        // A null error pointer means the failure is only logged.
        if (error != nullptr)
            *error = failure;
        return false;
    }
}

} // namespace platform::servicemanagement
