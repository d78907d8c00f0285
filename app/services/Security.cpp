/*
 * Forwards each SecurityProtocol call to the platform authorization function of the same name,
 * passing the arguments through and returning its status as it is. The job manager and the
 * application therefore reach Authorization Services only through the protocol that tests replace.
 */
#include "app/services/Security.h"

#include "platform/authorization/Authorization.h"

namespace app {

Security::OSStatus Security::authorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                                                 AuthorizationFlags flags, AuthorizationRef* authorization)
{
    // On success the caller owns the reference written through `authorization` and must later hand
    // it to `authorizationFree`.
    return platform::authorization::AuthorizationCreate(rights, environment, flags, authorization);
}

Security::OSStatus Security::authorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                                     const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                                     AuthorizationRights** authorizedRights)
{
    return platform::authorization::AuthorizationCopyRights(authorization, rights, environment, flags, authorizedRights);
}

Security::OSStatus Security::authorizationFree(AuthorizationRef authorization, AuthorizationFlags flags)
{
    return platform::authorization::AuthorizationFree(authorization, flags);
}

void Security::authorizationCancelAll()
{
    platform::authorization::AuthorizationCancelAll();
}

} // namespace app
