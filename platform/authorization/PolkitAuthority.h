#pragma once

#include "platform/authorization/AuthorizationTypes.h"

#include <string>

namespace platform::authorization {

/// The polkit authority on the system bus, asked about this process.
class PolkitAuthority {
public:
    /// The action every administrator right of this process maps to. The program names it at start-up,
    /// as the platform knows no product; until then it is empty, an action polkit does not know.
    static std::string administratorAction();
    static void setAdministratorAction(std::string action);

    /// Asks whether this process (pid, start time, uid) may perform the action, letting polkit's
    /// agent prompt for a password when interaction is allowed. Authorized gives success; the user
    /// dismissing the agent's dialog, cancelled; a refusal, denied; authentication needed without an
    /// agent or without interaction, interaction not allowed; no bus, no polkit or an unknown action,
    /// internal.
    static OSStatus checkAuthorization(const std::string& actionId, bool allowUserInteraction);
};

} // namespace platform::authorization
