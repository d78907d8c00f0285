#pragma once

#include "platform/xpc/PinnedProcess.h"

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>

namespace platform::xpc {

/// Stands in for the hardened runtime on the serving side: a verified peer must not be traced, must
/// not have been started with the dynamic loader's injection variables, and may map executable code
/// only from its signed executable or from files that are root's and closed to others. Each check
/// throws the code-signing failure error naming what it found.
class HardenedRuntimeCheck {
public:
    /// Every check; run when the peer is verified.
    void requireAtVerification(const PinnedProcess& process);
    /// What can change while the process runs (a tracer, newly mapped code); run before each message.
    void requireBeforeMessage(const PinnedProcess& process);

private:
    void requireNotTraced(const PinnedProcess& process) const;
    void requireCleanStartEnvironment(const PinnedProcess& process) const;
    void requireTrustedCodeMappings(const PinnedProcess& process);
    bool isTrustedCodeFile(const PinnedProcess& process, dev_t device, ino_t inode, const std::string& path) const;

    /// Files already found trusted, by device and inode, so that each message costs one read of the maps.
    std::set<std::pair<dev_t, ino_t>> trustedFiles_;
};

} // namespace platform::xpc
