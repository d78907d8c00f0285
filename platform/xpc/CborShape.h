#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::xpc {

/// True when `bytes` is exactly one definite-length, untagged CBOR item nested at most
/// `maximumDepth` containers deep. Run before the recursive decoder so that hostile nesting
/// cannot exhaust the stack.
bool hasBoundedCborShape(std::span<const std::uint8_t> bytes, std::size_t maximumDepth);

} // namespace platform::xpc
