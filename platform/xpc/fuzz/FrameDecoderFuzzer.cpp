#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameReader.h"

#include <cstddef>
#include <cstdint>

// Feeds the bytes as a stream, the way a peer's socket would, and re-encodes every frame it yields.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::xpc::FrameReader reader;
    reader.append(data, size);
    try {
        while (auto frame = reader.next()) {
            const auto bytes = platform::xpc::encodeFrame(*frame);
            platform::xpc::decodeFrameBody({bytes.data() + platform::xpc::frameLengthPrefixSize,
                                            bytes.size() - platform::xpc::frameLengthPrefixSize});
        }
    } catch (const platform::xpc::FrameError&) {
    }
    return 0;
}
