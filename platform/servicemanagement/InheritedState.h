#pragma once

namespace platform::servicemanagement {

/// Gives the calling process the state a root program started by the system would have, whatever its
/// caller left it: umask 022, every signal at its default action and none blocked, fixed resource
/// limits (as near as a hard limit root may not raise allows), and the default priority and schedulers
/// of processor and disk on every processor. A caller through pkexec keeps all of these, and a root
/// process must not work under limits, masks, dispositions or priorities chosen by someone else (a
/// file-size limit cutting a copy short, an ignored SIGTERM keeping an old daemon alive). Only
/// async-signal-safe calls: usable between fork and exec.
void resetInheritedState();

} // namespace platform::servicemanagement
