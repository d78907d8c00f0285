#pragma once

#include "platform/foundation/Error.h"

#include <string>

namespace platform::workspace {

/// The errors of opening with an application, in the launch services' domain and codes.
struct WorkspaceError {
    static constexpr const char* domain = "NSOSStatusErrorDomain";
    static constexpr long notAnApplicationCode = -10811;
    static constexpr long applicationNotFoundCode = -10814;

    static Error notAnApplication(const std::string& why) { return Error(domain, notAnApplicationCode, why); }
    static Error applicationNotFound(const std::string& why) { return Error(domain, applicationNotFoundCode, why); }
};

} // namespace platform::workspace
