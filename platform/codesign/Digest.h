#pragma once

#include <span>
#include <vector>

namespace platform::codesign {

/// The SHA-256 digest of bytes in memory.
std::vector<unsigned char> sha256(std::span<const unsigned char> bytes);

} // namespace platform::codesign
