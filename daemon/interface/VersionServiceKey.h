#pragma once

#include "platform/di/ServiceKey.h"

namespace qvdaemon {

class VersionProviderProtocol;

/// The key of the version provider in the shared container, which the daemon and the application share.
namespace keys {
inline constexpr platform::di::ServiceKey<VersionProviderProtocol> versionProvider{"versionProvider"};
} // namespace keys

} // namespace qvdaemon
