#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameReader.h"

#include <cstddef>
#include <cstdint>

using namespace platform::xpc;

// Feeds the bytes as a stream, the way a peer's socket would. Every frame the reader accepts must
// encode again and decode to the same frame.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FrameReader reader;
    reader.append(data, size);
    for (;;) {
        std::optional<Frame> frame;
        try {
            frame = reader.next();
        } catch (const FrameError&) {
            return 0;
        }
        if (!frame)
            return 0;
        const auto bytes = encodeFrame(*frame);
        const Frame again = decodeFrameBody({bytes.data() + frameLengthPrefixSize, bytes.size() - frameLengthPrefixSize});
        if (again.type != frame->type || again.selector != frame->selector || again.callId != frame->callId
            || !(again.arguments == frame->arguments))
            __builtin_trap();
    }
}
