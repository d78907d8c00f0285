#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace platform::authorization {

/// A process's start time in clock ticks since boot (field 22 of `/proc/<pid>/stat`), which with the
/// pid names one process even after the pid is reused; nothing when the process is gone.
std::optional<std::uint64_t> processStartTime(pid_t pid);

} // namespace platform::authorization
