#pragma once

#include "platform/authorization/AuthorizationTypes.h"

namespace app {

/// The Authorization Services calls the job manager makes, so that tests can stand in for them.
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
};

} // namespace app
