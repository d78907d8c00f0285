#pragma once

#include "platform/authorization/AuthorizationTypes.h"

namespace app {

/// The Authorization Services calls the job manager and the application make, so that tests can stand
/// in for them.
class SecurityProtocol {
public:
    using AuthorizationRef = platform::authorization::AuthorizationRef;
    using AuthorizationRights = platform::authorization::AuthorizationRights;
    using AuthorizationEnvironment = platform::authorization::AuthorizationEnvironment;
    using AuthorizationFlags = platform::authorization::AuthorizationFlags;
    using OSStatus = platform::authorization::OSStatus;

    virtual ~SecurityProtocol() = default;

    /// Makes an authorization in `*authorization`.
    virtual OSStatus authorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                                         AuthorizationFlags flags, AuthorizationRef* authorization) = 0;
    /// Obtains rights for an authorization, prompting when the flags allow it.
    virtual OSStatus authorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                             const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                             AuthorizationRights** authorizedRights) = 0;
    /// Releases an authorization made by `authorizationCreate`.
    virtual OSStatus authorizationFree(AuthorizationRef authorization, AuthorizationFlags flags) = 0;
    /// Gives up authorization for the rest of the process, as quitting does: a prompt still open is
    /// cancelled and no authorization holds a right any more.
    virtual void authorizationCancelAll() = 0;
};

} // namespace app
