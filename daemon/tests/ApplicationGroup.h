#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qvdaemon::testing {

/// The id tests give the application's group where they add it to a group database of their own.
inline constexpr gid_t applicationGroupId = 61002;

/// Puts this test process in a private mount namespace whose group database has the application's
/// group, as installing adds it, so that a daemon started from here serves processes that show it.
void enterNamespaceWithApplicationGroup();

/// The words that run a command as the unprivileged user nobody with the application's group as its
/// effective group, as the application's installed, set-group-ID gate connects.
std::vector<std::string> asApplicationUser(const std::vector<std::string>& command);

} // namespace qvdaemon::testing
