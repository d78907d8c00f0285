#pragma once

#include "platform/foundation/PropertyList.h"

#include <filesystem>
#include <string>
#include <vector>

namespace platform::servicemanagement {

/// The systemd socket and service units of a blessed job, made from its launchd property list: each
/// Mach service becomes `ListenStream=<root>/run/<service>.sock`; `Program` is what the service runs;
/// `RunAtLoad` and `KeepAlive` become a start at boot and restarting, which a job that leaves them
/// false (the daemon) does not get. The platform root other than `/` is passed on in the environment.
struct SystemdUnits {
    std::string socketUnit;
    std::string serviceUnit;
    /// The sockets, in the order of the Mach services.
    std::vector<std::filesystem::path> sockets;

    /// Throws `invalidPlist` for a property list without a label, program or Mach services, or with a
    /// service name that cannot name a socket file.
    static SystemdUnits make(const PropertyList& launchdPlist, const std::filesystem::path& platformRoot);
};

} // namespace platform::servicemanagement
