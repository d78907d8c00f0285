/*
 * Converts between bytes and hexadecimal text. Encoding always writes lower case, two characters
 * per byte, while decoding accepts either case.
 */
#include "platform/codesign/Hex.h"

namespace platform::codesign::hex {

namespace {
int nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string encode(std::span<const unsigned char> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        // The high nibble comes first, so the byte 0xA7 becomes "a7".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    }
    return text;
}

std::optional<std::vector<unsigned char>> decode(std::string_view text)
{
    // An odd length cannot pair into bytes. Empty text passes this check and decodes to an empty
    // vector, not to nothing.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = nibble(text[i]);
        int low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "A7" the high nibble is 10 and the low nibble is 7, so 10 << 4 | 7 gives the byte
        // 167.
        bytes.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return bytes;
}

} // namespace platform::codesign::hex
