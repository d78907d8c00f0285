#pragma once

#include "platform/posix/UniqueFd.h"
#include "platform/xpc/PinnedProcess.h"
#include "platform/xpc/TrustedCodeMappings.h"

#include <string>

namespace platform::xpc {

/// Stands in for the hardened runtime on the serving side: a verified peer must not be traced, must
/// not have been started with the dynamic loader's injection variables, and may map executable code
/// only from its signed executable or from files that are root's and closed to others. Each check
/// throws the code-signing failure error naming what it found.
class HardenedRuntimeCheck {
public:
    /// Every check; run when the peer is verified.
    void requireAtVerification(const PinnedProcess& process);
    /// What can change while the process runs (a tracer, newly mapped code); run after each read, before
    /// the messages it completes.
    /// The memory map is read again only when the size of the process's executable mappings changed.
    void requireBeforeMessage(const PinnedProcess& process);

private:
    /// Throws when traced; answers the status line that sizes the executable mappings.
    std::string requireNotTraced(const PinnedProcess& process);
    void requireCleanStartEnvironment(const PinnedProcess& process) const;

    TrustedCodeMappings codeMappings_;
    /// The executable mappings' sizes when the map was last found trusted.
    std::string checkedCodeSize_;
    posix::UniqueFd status_;
};

} // namespace platform::xpc
