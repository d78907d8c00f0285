/*
 * Tests escapeControlCharacters on whole strings, on single code points encoded here to UTF-8, and
 * through render. An escaped byte is spelled as backslash, x and two lower-case hex digits. Line
 * feed, carriage return and tab get their letter escapes, and a backslash is doubled. Printable
 * valid text passes unchanged. Each parameterised case is named by its name field, so a failure
 * reports which input broke.
 */
#include "platform/log/Escape.h"
#include "platform/log/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform::log {
namespace {

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

class EscapeTest : public ::testing::TestWithParam<Case> {};

TEST_P(EscapeTest, WritesControlsAndInvalidBytesAsEscapes)
{
    EXPECT_EQ(escapeControlCharacters(GetParam().input), GetParam().expected);
}

// A line feed in a value becomes backslash-n, so it cannot start a second line. A backslash is
// doubled, so escapes stay unambiguous. C1 controls, encoded or stray, and invalid sequences
// (overlong, surrogate, truncated, beyond the code point range) are escaped byte by byte, never
// dropped. Line and paragraph separators, direction marks, embeddings, isolates and zero-width
// space are escaped too. Their neighbours and valid accented text stay.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    ::testing::Values(
        Case{"Plain", "com.google.Chrome", "com.google.Chrome"},
        Case{"ForgedLine", "com.google.Chrome\nqvinstallerd [info] Served pid 1",
             "com.google.Chrome\\nqvinstallerd [info] Served pid 1"},
        Case{"CarriageReturnAndTab", "a\rb\tc", "a\\rb\\tc"},
        Case{"TerminalSequence", "\x1b[2Jgone", "\\x1b[2Jgone"},
        Case{"NulAndDelete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        Case{"Backslash", "C:\\n", "C:\\\\n"},
        Case{"Accented", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80"},
        Case{"C1Control", "a\xc2\x9b" "31mb\xc2\x85", "a\\xc2\\x9b31mb\\xc2\\x85"},
        Case{"LoneC1Byte", "a\x9b" "31m", "a\\x9b31m"},
        Case{"Overlong", "\xc0\x8a", "\\xc0\\x8a"},
        Case{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        Case{"Truncated", "ok\xe2\x82", "ok\\xe2\\x82"},
        Case{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        Case{"LineSeparator", "a\xe2\x80\xa8" "b", "a\\xe2\\x80\\xa8b"},
        Case{"ParagraphSeparator", "a\xe2\x80\xa9" "b", "a\\xe2\\x80\\xa9b"},
        Case{"DirectionMarks", "\xe2\x80\x8e" "a\xe2\x80\x8f", "\\xe2\\x80\\x8ea\\xe2\\x80\\x8f"},
        Case{"EmbeddingsAndOverrides", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae" "cod.exe",
             "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad\\xe2\\x80\\xaecod.exe"},
        Case{"Isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8" "a\xe2\x81\xa9",
             "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8a\\xe2\\x81\\xa9"},
        Case{"ZeroWidthSpace", "/opt/\xe2\x80\x8bqvinstallerd", "/opt/\\xe2\\x80\\x8bqvinstallerd"},
        Case{"NeighboursOfTheMarksAreKept", "\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5", "\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5"}),
    [](const ::testing::TestParamInfo<Case>& text) { return std::string(text.param.name); });

/// Characters given by code point, each escaped (or kept) on its own between two letters.
struct Characters {
    const char* name;
    // Each code point is checked on its own, and a failure message names it in hex.
    std::vector<char32_t> codes;
    bool escaped;
};

std::string utf8(char32_t code)
{
    // Keeps only the low eight bits of each computed value.
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    // Uses one byte below 0x80, two below 0x800, three below 0x10000 and four above. For example,
    // 0x200b gives e2, 80, 8b.
    if (code < 0x80)
        return {byte(code)};
    if (code < 0x800)
        return {byte(0xc0 | code >> 6), byte(0x80 | (code & 0x3f))};
    if (code < 0x10000)
        return {byte(0xe0 | code >> 12), byte(0x80 | (code >> 6 & 0x3f)), byte(0x80 | (code & 0x3f))};
    return {byte(0xf0 | code >> 18), byte(0x80 | (code >> 12 & 0x3f)), byte(0x80 | (code >> 6 & 0x3f)), byte(0x80 | (code & 0x3f))};
}

std::string hexEscapes(const std::string& bytes)
{
    std::string out;
    for (const char byte : bytes) {
        // Four characters plus the terminating NUL.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(byte));
        out += escape;
    }
    return out;
}

class CharacterEscapeTest : public ::testing::TestWithParam<Characters> {};

TEST_P(CharacterEscapeTest, EscapesFormatCharactersAndKeepsTheirNeighbours)
{
    for (const char32_t code : GetParam().codes) {
        const std::string bytes = utf8(code);
        // Surrounding the bytes with a and b checks that escaping neither eats nor alters the
        // neighbouring letters.
        EXPECT_EQ(escapeControlCharacters("a" + bytes + "b"), "a" + (GetParam().escaped ? hexEscapes(bytes) : bytes) + "b")
            << "U+" << std::hex << static_cast<std::uint32_t>(code);
    }
}

// The format characters (category Cf) of Unicode 15, each range by its ends; then the characters
// next to each range, which are letters, marks, symbols or unassigned, and stay as they are.
INSTANTIATE_TEST_SUITE_P(
    CodePoints, CharacterEscapeTest,
    ::testing::Values(
        Characters{"ZeroWidthSpaceAndJoiners", {0x200b, 0x200c, 0x200d}, true},
        Characters{"SoftHyphenAndByteOrderMark", {0xad, 0xfeff}, true},
        Characters{"WordJoinerAndInvisibleOperators", {0x2060, 0x2064}, true},
        Characters{"DeprecatedFormatCharacters", {0x206a, 0x206f}, true},
        Characters{"ArabicSyriacAndMongolian", {0x600, 0x605, 0x61c, 0x6dd, 0x70f, 0x890, 0x891, 0x8e2, 0x180e}, true},
        Characters{"InterlinearAnnotation", {0xfff9, 0xfffb}, true},
        Characters{"BeyondTheBasicPlane", {0x110bd, 0x110cd, 0x13430, 0x1343f, 0x1bca0, 0x1bca3, 0x1d173, 0x1d17a}, true},
        Characters{"Tags", {0xe0001, 0xe0020, 0xe007f}, true},
        Characters{"Neighbours",
                   {0xac,    0xae,    0x5ff,   0x606,   0x61b,   0x61d,   0x6dc,   0x6de,   0x70e,   0x710,
                    0x88f,   0x892,   0x8e1,   0x8e3,   0x180d,  0x180f,  0x200a,  0x2010,  0x2027,  0x202f,
                    0x205f,  0x2065,  0x2070,  0xfefe,  0xff00,  0xfff8,  0xfffc,  0x110bc, 0x110be, 0x110cc,
                    0x110ce, 0x1342f, 0x13440, 0x1bc9f, 0x1bca4, 0x1d172, 0x1d17b, 0xe0000, 0xe0002, 0xe001f,
                    0xe0080},
                   false}),
    [](const ::testing::TestParamInfo<Characters>& characters) { return std::string(characters.param.name); });

TEST(EscapeTest, OnlyValuesAreEscapedNotTheFormat)
{
    const std::vector<Argument> arguments{std::string("evil\nline"), std::string("private\nline")};
    // Only values are escaped. The format's tab stays literal, and the public value's line feed
    // becomes backslash-n. The private value is replaced whole by <private>.
    EXPECT_EQ(render("shown %{public}s\tand %s", arguments), "shown evil\\nline\tand <private>");
}

} // namespace
} // namespace platform::log
