/*
 * blessJob holds the mutex through both getting the right and the bless call. ensureAuthorization
 * returns at once when authRef_ is set. Otherwise it creates a new authorization in nextAuthRef_
 * and asks for the administrator right, with a prompt, interaction allowed and rights extended. On
 * success that authorization becomes authRef_; on failure it is freed and the status is thrown. A
 * failed bless throws serviceManagementError, carrying the error the call reported, if any.
 */
#include "app/services/JobManager.h"

#include "app/services/AppLogger.h"

#include "platform/authorization/AuthorizationTypes.h"
#include "platform/servicemanagement/JobBless.h"

#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace app {

namespace auth = platform::authorization;

void JobManager::blessJob(const std::string& label)
{
    const std::lock_guard lock(blessing_);
    ensureAuthorization();
    std::optional<platform::Error> error;
    // The call uses the authorization that ensureAuthorization has just made sure of.
    if (serviceManagement_->jobBless(platform::servicemanagement::kSMDomainSystemLaunchd, label, *authRef_, &error)) {
        logger().info("Successfully blessed daemon!");
        return;
    }
    // A bless can fail without filling in the error, so it is logged as "(null)" and the thrown
    // error carries nothing.
    if (error)
        logger().error("Failed to bless job! [%{public}@]", {*error});
    else
        logger().error("Failed to bless job! [%{public}@]", {"(null)"});
    throw Error::serviceManagementError(error);
}

void JobManager::ensureAuthorization()
{
    if (authRef_) {
        logger().notice("Will not re-request authorization right, already got it.");
        return;
    }
    // Each request asks with an authorization of its own; one whose right was refused is released.
    auth::AuthorizationRef created = nullptr;
    const auth::OSStatus createStatus = security_->authorizationCreate(nullptr, nullptr, auth::kAuthorizationFlagDefaults, &created);
    // A null reference counts as failure even when the status reports success.
    nextAuthRef_ = created != nullptr ? std::optional(created) : std::nullopt;
    if (createStatus != auth::errAuthorizationSuccess || !nextAuthRef_) {
        logger().error("Failed to create authorization object! [%d]", {createStatus});
        // Does nothing when no reference was created.
        releaseNextAuthorization();
        throw Error::authorizationServiceError(createStatus);
    }

    // One right, the administrator's, with no value.
    auth::AuthorizationItem right{auth::kAuthorizationRightAdmin, 0, nullptr, 0};
    const auth::AuthorizationRights rights{1, &right};
    const std::string prompt = qtTrId("authenticate_as_admin").toStdString();
    // The prompt's bytes with their terminating zero, as the environment item counts them.
    std::vector<char> promptBytes(prompt.c_str(), prompt.c_str() + prompt.size() + 1);
    // For a three-character prompt the item's length is 4, counting the terminating zero.
    auth::AuthorizationItem promptItem{auth::kAuthorizationEnvironmentPrompt, promptBytes.size(), promptBytes.data(), 0};
    const auth::AuthorizationEnvironment environment{1, &promptItem};
    // Interaction lets the system show its dialog; extending rights makes the call grant the
    // right, not only check for it.
    const auth::AuthorizationFlags flags = auth::kAuthorizationFlagInteractionAllowed | auth::kAuthorizationFlagExtendRights;

    const auth::OSStatus copyStatus = security_->authorizationCopyRights(*nextAuthRef_, &rights, &environment, flags, nullptr);
    if (copyStatus != auth::errAuthorizationSuccess) {
        logger().error("Failed to copy authorization right! [%d]", {copyStatus});
        releaseNextAuthorization();
        throw Error::authorizationServiceError(copyStatus);
    }
    logger().debug("Obtained necessary rights.");
    // nextAuthRef_ still names the same reference, but no later call frees it: each later call
    // returns early because authRef_ is set.
    authRef_ = nextAuthRef_;
}

void JobManager::releaseNextAuthorization()
{
    // std::exchange empties the field before the free, so a second call frees nothing.
    if (nextAuthRef_)
        security_->authorizationFree(*std::exchange(nextAuthRef_, std::nullopt), auth::kAuthorizationFlagDefaults);
}

} // namespace app
