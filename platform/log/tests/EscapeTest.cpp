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
        Case{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}),
    [](const ::testing::TestParamInfo<Case>& text) { return std::string(text.param.name); });

TEST(EscapeTest, OnlyValuesAreEscapedNotTheFormat)
{
    const std::vector<Argument> arguments{std::string("evil\nline"), std::string("private\nline")};
    EXPECT_EQ(render("shown %{public}s\tand %s", arguments), "shown evil\\nline\tand <private>");
}

} // namespace
} // namespace platform::log
