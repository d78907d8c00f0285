#include "platform/log/Escape.h"

#include <cstdint>

namespace platform::log {

namespace {

void appendHex(std::string& out, unsigned char byte)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
}

/// A valid UTF-8 sequence: its length in bytes (0 when none starts there) and its code point.
struct Sequence {
    std::size_t length = 0;
    std::uint32_t code = 0;
};

Sequence sequenceAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t least = 0;
    std::uint32_t code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, least = 0x80, code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, least = 0x800, code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, least = 0x10000, code = lead & 0x07;
    } else {
        return {};
    }
    if (at + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return {};
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return {};
    return {length, code};
}

/// C1 controls, and the characters that end a line or reorder the text around them without
/// showing: line and paragraph separators, direction marks, embeddings, overrides and isolates.
bool isInvisibleControl(std::uint32_t code)
{
    return (code >= 0x80 && code <= 0x9f) || code == 0x200e || code == 0x200f || code == 0x2028 ||
           code == 0x2029 || (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::string escapeControlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const Sequence sequence = sequenceAt(text, i);
            if (sequence.length == 0) {
                appendHex(out, byte);
                ++i;
                continue;
            }
            for (std::size_t end = i + sequence.length; i < end; ++i) {
                if (isInvisibleControl(sequence.code))
                    appendHex(out, static_cast<unsigned char>(text[i]));
                else
                    out += text[i];
            }
            continue;
        }
        switch (byte) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20 || byte == 0x7f)
                appendHex(out, byte);
            else
                out += static_cast<char>(byte);
        }
        ++i;
    }
    return out;
}

} // namespace platform::log
