#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::xpc {

/// Length of the well-formed UTF-8 sequence at the start of `text` (RFC 3629: shortest form, no
/// surrogates, nothing above U+10FFFF), or 0 when the first bytes do not form one.
std::size_t utf8SequenceLength(std::string_view text);

/// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
bool isValidUtf8(std::string_view text);

/// `text` with each byte that belongs to no well-formed sequence replaced by U+FFFD, so that it can be
/// written as CBOR text.
std::string withValidUtf8(std::string_view text);

} // namespace platform::xpc
