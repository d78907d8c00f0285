#pragma once

#include <string>

namespace platform::servicemanagement {

/// Runs the root part of blessing through `pkexec` of the installed bless helper. polkit checks this
/// process's right for the helper's action, which a kept administrator right answers without a second
/// prompt; the helper checks everything again itself.
class BlessHelperClient {
public:
    /// The installed bless helper.
    static const char* helperPath();

    /// Blesses the job; throws the service-management error the helper reports, `toolNotValid` when
    /// the bless helper is not installed, or `authorizationFailure` when pkexec refused to run it.
    static void bless(const std::string& label);
};

} // namespace platform::servicemanagement
