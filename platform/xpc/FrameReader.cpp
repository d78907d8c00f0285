/*
 * Collects received bytes in one buffer and hands out frames once both the 4-byte big-endian
 * length prefix and the whole body have arrived. consumed_ marks where the unread bytes start, and
 * append reclaims the consumed front before adding new bytes.
 */
#include "platform/xpc/FrameReader.h"

#include "platform/xpc/FrameCodec.h"

#include <span>

namespace platform::xpc {

void FrameReader::append(const std::uint8_t* bytes, std::size_t count)
{
    // When everything was consumed, the buffer is simply emptied. When more than half was
    // consumed, the front is erased, so fewer bytes are moved than are dropped.
    if (consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    } else if (consumed_ > buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed_));
        consumed_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

std::optional<Frame> FrameReader::next()
{
    const std::size_t available = buffer_.size() - consumed_;
    if (available < frameLengthPrefixSize)
        return std::nullopt;
    // Big-endian: prefix bytes 00 00 01 02 give a body of 258 bytes.
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < frameLengthPrefixSize; ++i)
        size = (size << 8) | buffer_[consumed_ + i];
    // Checked before waiting for the body, so an oversized frame fails at once instead of being
    // buffered.
    if (size > maximumFrameBodySize)
        throw FrameError("frame of " + std::to_string(size) + " bytes exceeds the limit");
    if (available - frameLengthPrefixSize < size)
        return std::nullopt;
    const std::span<const std::uint8_t> body(buffer_.data() + consumed_ + frameLengthPrefixSize, size);
    // The span stays valid during decoding because buffer_ is only changed by the next append.
    consumed_ += frameLengthPrefixSize + size;
    return decodeFrameBody(body);
}

} // namespace platform::xpc
