#include "platform/xpc/CborShape.h"

#include <cstdint>
#include <vector>

namespace platform::xpc {

bool hasBoundedCborShape(std::span<const std::uint8_t> bytes, std::size_t maximumDepth)
{
    // Items still to read at each open container level; the outermost level holds the one top item.
    std::vector<std::uint64_t> remaining{1};
    std::size_t position = 0;
    while (!remaining.empty()) {
        if (remaining.back() == 0) {
            remaining.pop_back();
            continue;
        }
        --remaining.back();
        if (position >= bytes.size())
            return false;
        const std::uint8_t initial = bytes[position++];
        const unsigned major = initial >> 5;
        const unsigned info = initial & 0x1f;
        std::uint64_t argument = info;
        if (info >= 24 && info <= 27) {
            const std::size_t length = std::size_t{1} << (info - 24);
            if (bytes.size() - position < length)
                return false;
            argument = 0;
            for (std::size_t i = 0; i < length; ++i)
                argument = (argument << 8) | bytes[position++];
        } else if (info > 27) {
            return false; // reserved values and indefinite lengths
        }
        const std::uint64_t left = bytes.size() - position;
        switch (major) {
        case 0:
        case 7: break;
        case 1:
            // -1 - argument; past INT64_MAX the value is below INT64_MIN.
            if (argument > std::uint64_t{INT64_MAX})
                return false;
            break;
        case 2:
        case 3:
            if (argument > left)
                return false;
            position += static_cast<std::size_t>(argument);
            break;
        case 4:
        case 5: {
            // Every item takes at least one byte, which also bounds the counts kept here.
            const std::uint64_t items = major == 5 ? argument * 2 : argument;
            if (argument > left || items > left)
                return false;
            if (remaining.size() > maximumDepth)
                return false;
            remaining.push_back(items);
            break;
        }
        default: return false; // tags
        }
    }
    return position == bytes.size();
}

} // namespace platform::xpc
