#include "platform/servicemanagement/JobBless.h"

#include "platform/authorization/Authorization.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PlatformRoot.h"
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

class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ < 0)
            throw serviceManagementError(SMErrorCode::internalFailure, "Could not open " + path.string());
    }
    ~OpenFile() { ::close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void bless(std::string_view domain, const std::string& label, platform::authorization::AuthorizationRef authorization)
{
    if (domain != kSMDomainSystemLaunchd)
        throw serviceManagementError(SMErrorCode::internalFailure, "Only the system domain takes blessed jobs");
    if (!platform::authorization::authorizationHoldsRight(authorization, platform::authorization::kAuthorizationRightAdmin))
        throw serviceManagementError(SMErrorCode::authorizationFailure, "The authorization does not hold the administrator right");

    const auto& bundlePath = Bundle::main().bundlePath();
    const OpenFile self("/proc/self/exe");
    if (::geteuid() == 0) {
        // The installer checks the copy it puts in place.
        BlessInstaller::install(bundlePath, label, self.get(), platformRoot());
        return;
    }
    // Checked here first so that a helper or caller that cannot pass never reaches root, which checks again.
    const BundledHelper helper = BundledHelper::find(bundlePath, label, self.get());
    {
        const OpenFile helperFile(helper.executable);
        checkHelperSignature(helperFile.get(), helper);
    }
    checkAuthorizedClient(helper.executable, self.get());
    embeddedLaunchdPlist(helper.executable, label);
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
        if (error != nullptr)
            *error = failure;
        return false;
    }
}

} // namespace platform::servicemanagement
