#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::xpc {

/// True when `bytes` is exactly one definite-length, untagged CBOR item nested at most
/// `maximumDepth` containers deep, whose negative integers are no lower than -2^63. Run before the
/// recursive decoder so that hostile nesting cannot exhaust the stack, and so that a negative integer
/// that the decoder's 64-bit signed integers cannot hold is refused instead of wrapping around.
bool hasBoundedCborShape(std::span<const std::uint8_t> bytes, std::size_t maximumDepth);

} // namespace platform::xpc
