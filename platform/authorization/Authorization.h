#pragma once

#include "platform/authorization/AuthorizationTypes.h"

#include <string_view>

namespace platform::authorization {

/// Makes an authorization and, when rights are given, obtains them as `AuthorizationCopyRights` does.
/// On success `*authorization` holds it until `AuthorizationFree`; otherwise it is left empty.
OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                             AuthorizationFlags flags, AuthorizationRef* authorization);

/// Obtains every right of the set for the authorization. A process running as root holds the
/// administrator right at once; any other asks polkit, which shows its password prompt when the flags
/// allow interaction and extending. Rights other than the administrator right are denied. With
/// `authorizedRights`, the granted set is returned, to be released with `AuthorizationFreeItemSet`.
OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights);

/// Releases an authorization made by `AuthorizationCreate`.
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

/// Releases a set returned by `AuthorizationCopyRights`.
OSStatus AuthorizationFreeItemSet(AuthorizationItemSet* set);

/// Gives up authorization for the rest of this process, as its exit would: a request waiting for its
/// user ends with `errAuthorizationCanceled` (polkit's agent closes its dialog), later requests are
/// refused the same way, and no authorization holds a right any more. Safe from any thread.
void AuthorizationCancelAll();

/// Whether the authorization holds the right now.
bool authorizationHoldsRight(AuthorizationRef authorization, std::string_view right);

} // namespace platform::authorization
