#pragma once

#include "platform/posix/UniqueFd.h"

#include <filesystem>

namespace platform::codesign {

/// Opens a file for reading; throws unreadableFile.
posix::UniqueFd openReadable(const std::filesystem::path& file);

} // namespace platform::codesign
