#include "platform/log/Escape.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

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

/// C1 controls, the line and paragraph separators, and the format characters (Unicode 15's
/// category Cf): marks, joiners, embeddings, overrides, isolates, the byte-order mark, tags and
/// other characters that draw nothing yet end a line, reorder the text around them or hide what
/// it says. Ranges in ascending order.
constexpr std::pair<std::uint32_t, std::uint32_t> invisibleRanges[] = {
    {0x80, 0x9f},       {0xad, 0xad},       {0x600, 0x605},     {0x61c, 0x61c},     {0x6dd, 0x6dd},
    {0x70f, 0x70f},     {0x890, 0x891},     {0x8e2, 0x8e2},     {0x180e, 0x180e},   {0x200b, 0x200f},
    {0x2028, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},
    {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},
    {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
};

bool isInvisibleControl(std::uint32_t code)
{
    const auto* found = std::lower_bound(std::begin(invisibleRanges), std::end(invisibleRanges), code,
                                         [](const auto& range, std::uint32_t value) { return range.second < value; });
    return found != std::end(invisibleRanges) && found->first <= code;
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
