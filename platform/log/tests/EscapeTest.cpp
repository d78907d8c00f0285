#include "platform/log/Escape.h"
#include "platform/log/Format.h"

#include <gtest/gtest.h>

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
        Case{"NeighboursOfTheMarksAreKept", "\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
             "\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"}),
    [](const ::testing::TestParamInfo<Case>& text) { return std::string(text.param.name); });

TEST(EscapeTest, OnlyValuesAreEscapedNotTheFormat)
{
    const std::vector<Argument> arguments{std::string("evil\nline"), std::string("private\nline")};
    EXPECT_EQ(render("shown %{public}s\tand %s", arguments), "shown evil\\nline\tand <private>");
}

} // namespace
} // namespace platform::log
