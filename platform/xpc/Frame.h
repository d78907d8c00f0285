#pragma once

#include "platform/xpc/Value.h"

#include <cstdint>
#include <string>

namespace platform::xpc {

enum class FrameType : std::uint8_t {
    /// A message for the peer's exported object; call identifier 0 when it takes no reply.
    call = 0,
    /// The answer to the call with the same identifier.
    reply = 1,
    /// The peer was refused; the one argument is the error; the connection ends after it.
    refusal = 2,
    /// The service admitted the peer: the first frame a service sends, and the peer sends nothing before it.
    welcome = 3,
};

/// One message on the wire.
struct Frame {
    FrameType type = FrameType::call;
    std::string selector;
    std::uint64_t callId = 0;
    Arguments arguments;
};

} // namespace platform::xpc
