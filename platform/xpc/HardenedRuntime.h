#pragma once

namespace platform::xpc {

/// The hardened runtime of a signed program, as far as the program itself can give it: makes the
/// process non-dumpable, so that other processes of its user can neither attach a debugger nor read or
/// write its memory through /proc. Every signed program calls it first thing in main; a service
/// refuses a peer that is traced, was started with the dynamic loader's injection variables, or runs
/// code from files no signature or root vouches for (see HardenedRuntimeCheck). Throws platform::Error
/// when the kernel refuses.
void enableHardenedRuntime();

} // namespace platform::xpc
