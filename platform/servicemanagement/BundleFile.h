#pragma once

#include "platform/posix/UniqueFd.h"

#include <filesystem>

namespace platform::servicemanagement {

/// Opens the file at `inside` of a bundle, for reading, the way root must open what its caller laid
/// out: no link followed anywhere on the path (one could lead into folders the caller cannot see),
/// without waiting (a FIFO would hold root until someone writes to it), and only a regular file. An
/// invalid descriptor for anything else, whatever the reason: callers answer one message for all, so
/// that root's answer tells nothing of what lies where the caller cannot look.
posix::UniqueFd openBundleFile(const std::filesystem::path& bundle, const std::filesystem::path& inside);

} // namespace platform::servicemanagement
