/*
 * Provides an Authorization Services-style API where a reference just records the names of the
 * rights granted to it. obtainRight decides each right alone. Cancellation refuses everything, a
 * right already held passes, and only the admin right can be newly granted: to root at once, or
 * with the extend flag after a polkit check. AuthorizationCopyRights validates its input and
 * collects the granted names. It adds them to the reference only after every requested right has
 * succeeded, or under partial rights been denied. Item sets it hands back are freed with
 * AuthorizationFreeItemSet.
 */
#include "platform/authorization/Authorization.h"

#include "platform/authorization/AuthorizationCancellation.h"
#include "platform/authorization/AuthorizationLog.h"
#include "platform/authorization/PolkitAuthority.h"

#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace platform::authorization {

struct AuthorizationOpaqueRef {
    // The transparent comparator lets authorizationHoldsRight look up a string_view without
    // building a string.
    std::set<std::string, std::less<>> grantedRights;
};

namespace {

// Creating and copying rights both reject any flag outside this mask.
constexpr AuthorizationFlags knownFlags = kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights
                                          | kAuthorizationFlagPartialRights | kAuthorizationFlagDestroyRights
                                          | kAuthorizationFlagPreAuthorize;

OSStatus obtainRight(AuthorizationOpaqueRef& authorization, const std::string& right, AuthorizationFlags flags)
{
    // Cancellation is checked first, so even a right already held reports cancelled.
    if (AuthorizationCancellation::isCancelled())
        return errAuthorizationCanceled;
    if (authorization.grantedRights.contains(right))
        return errAuthorizationSuccess;
    if (right != kAuthorizationRightAdmin)
        return errAuthorizationDenied;
    // An effective user id of root gets the admin right without the extend flag or polkit.
    if (::geteuid() == 0)
        return errAuthorizationSuccess;
    // Without extending, only rights already held count.
    if ((flags & kAuthorizationFlagExtendRights) == 0)
        return errAuthorizationDenied;
    // The interaction flag decides whether polkit may prompt the user.
    return PolkitAuthority::checkAuthorization(PolkitAuthority::administratorAction(),
                                               (flags & kAuthorizationFlagInteractionAllowed) != 0);
}

AuthorizationItemSet* copyOf(const std::vector<std::string>& names)
{
    // The set, its items array and each strdup'd name are released by AuthorizationFreeItemSet in
    // the matching ways. An empty list gives a zero-length array.
    auto* set = new AuthorizationItemSet{static_cast<std::uint32_t>(names.size()), new AuthorizationItem[names.size()]};
    for (std::size_t index = 0; index < names.size(); ++index)
        set->items[index] = AuthorizationItem{::strdup(names[index].c_str()), 0, nullptr, 0};
    return set;
}

} // namespace

OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                             AuthorizationFlags flags, AuthorizationRef* authorization)
{
    if ((flags & ~knownFlags) != 0)
        return errAuthorizationInvalidFlags;
    auto* made = new AuthorizationOpaqueRef;
    // With no rights asked for, an empty reference is still created.
    if (rights != nullptr && rights->count > 0) {
        if (const OSStatus status = AuthorizationCopyRights(made, rights, environment, flags, nullptr);
            status != errAuthorizationSuccess) {
            delete made;
            return status;
        }
    }
    if (authorization == nullptr) {
        // Rights obtained for nobody to hold would be lost at once.
        delete made;
        return errAuthorizationSuccess;
    }
    *authorization = made;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    if (rights == nullptr || (rights->count > 0 && rights->items == nullptr))
        return errAuthorizationInvalidSet;
    if ((flags & ~knownFlags) != 0)
        return errAuthorizationInvalidFlags;
    if (environment != nullptr && environment->count > 0 && environment->items == nullptr)
        return errAuthorizationInvalidSet;

    std::vector<std::string> granted;
    for (std::uint32_t index = 0; index < rights->count; ++index) {
        const AuthorizationItem& item = rights->items[index];
        if (item.name == nullptr)
            return errAuthorizationInvalidSet;
        // Under partial rights a denied right is skipped. Any other failure, such as cancellation,
        // ends the call at once. Example: admin plus another right, partial flag, no extend, not
        // root: both are denied and the call succeeds with nothing granted.
        const OSStatus status = obtainRight(*authorization, item.name, flags);
        if (status == errAuthorizationSuccess)
            granted.emplace_back(item.name);
        else if ((flags & kAuthorizationFlagPartialRights) == 0 || status != errAuthorizationDenied)
            return status;
    }
    if (environment != nullptr && environment->count > 0)
        authorizationLog().debug("polkit shows its action's own message, not the prompt of the environment");
    // Rights are added only after the loop, so a call that fails partway leaves the reference as
    // it was.
    authorization->grantedRights.insert(granted.begin(), granted.end());
    if (authorizedRights != nullptr)
        *authorizedRights = copyOf(granted);
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags)
{
    if (authorization == nullptr)
        return errAuthorizationInvalidRef;
    delete authorization;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFreeItemSet(AuthorizationItemSet* set)
{
    if (set == nullptr)
        return errAuthorizationInvalidSet;
    for (std::uint32_t index = 0; index < set->count; ++index)
        ::free(const_cast<char*>(set->items[index].name));
    delete[] set->items;
    delete set;
    return errAuthorizationSuccess;
}

void AuthorizationCancelAll()
{
    AuthorizationCancellation::cancelAll();
}

bool authorizationHoldsRight(AuthorizationRef authorization, std::string_view right)
{
    // A cancellation also hides rights that are already held.
    return authorization != nullptr && !AuthorizationCancellation::isCancelled() && authorization->grantedRights.contains(right);
}

} // namespace platform::authorization
