#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::codesign::hex {

/// Lower-case hexadecimal text of bytes.
std::string encode(std::span<const unsigned char> bytes);

/// The bytes of hexadecimal text (either case); nothing for odd lengths or other characters.
std::optional<std::vector<unsigned char>> decode(std::string_view text);

} // namespace platform::codesign::hex
