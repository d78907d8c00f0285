#pragma once

#include "platform/xpc/Frame.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace platform::xpc {

inline constexpr std::uint64_t wireProtocolVersion = 1;
/// Largest body a frame may carry; a longer frame ends the connection unread.
inline constexpr std::uint32_t maximumFrameBodySize = 1024 * 1024;
inline constexpr std::size_t frameLengthPrefixSize = 4;

/// A frame that breaks the wire format; the connection that sent it is ended.
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The frame with its length prefix, ready to write.
std::vector<std::uint8_t> encodeFrame(const Frame& frame);

/// The frame in a body (without its prefix); throws FrameError when it is not a well-formed frame.
Frame decodeFrameBody(std::span<const std::uint8_t> body);

} // namespace platform::xpc
