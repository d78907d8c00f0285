#pragma once

#include "platform/xpc/Frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::xpc {

/// Cuts a byte stream into frames as the bytes arrive.
class FrameReader {
public:
    void append(const std::uint8_t* bytes, std::size_t count);

    /// The next complete frame, or nothing until more bytes arrive; throws FrameError for a frame
    /// that is oversized (known from its prefix alone) or malformed.
    std::optional<Frame> next();

    /// True when bytes of an incomplete frame are waiting: the stream was cut inside a frame if it ends now.
    bool holdsPartialFrame() const { return consumed_ < buffer_.size(); }
    /// Bytes received and not yet handed out as frames.
    std::size_t pendingBytes() const { return buffer_.size() - consumed_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t consumed_ = 0;
};

} // namespace platform::xpc
