#pragma once

#include "app/services/SecurityProtocol.h"

namespace app {

/// The platform's Authorization Services, called with the arguments unchanged.
class Security final : public SecurityProtocol {
public:
    OSStatus authorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                                 AuthorizationFlags flags, AuthorizationRef* authorization) override;
    OSStatus authorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                     const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                     AuthorizationRights** authorizedRights) override;
    OSStatus authorizationFree(AuthorizationRef authorization, AuthorizationFlags flags) override;
    void authorizationCancelAll() override;
};

} // namespace app
