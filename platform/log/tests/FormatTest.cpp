/*
 * Table-driven tests of render's privacy rules. %{public} shows its value, while plain %s, %@ and
 * %{private} show <private>. Plain numbers such as %d and %ld are shown.
 */
#include "platform/log/Format.h"

#include "platform/foundation/Error.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::log {
namespace {

struct Case {
    const char* format;
    std::vector<Argument> arguments;
    const char* expected;
};

class FormatTest : public ::testing::TestWithParam<Case> {};

TEST_P(FormatTest, RendersWithPrivacy)
{
    const Case& c = GetParam();
    EXPECT_EQ(render(c.format, c.arguments), c.expected);
}

// %% gives a literal percent, a specifier with no argument left gives (null), and extra arguments
// are ignored. An unknown conversion or an unclosed brace is copied as written.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(
        Case{"Installation for %{public}s was successful.", {"Chrome"}, "Installation for Chrome was successful."},
        Case{"Removal of extension on '%s' succeeded.", {"Chrome"}, "Removal of extension on '<private>' succeeded."},
        Case{"Failed to copy authorization right! [%d]", {-60006}, "Failed to copy authorization right! [-60006]"},
        Case{"Failed [%{public}@]", {platform::Error("D", 3, "m")}, "Failed [Error Domain=D Code=3 \"m\"]"},
        Case{"Failed [%@]", {platform::Error("D", 3, "m")}, "Failed [<private>]"},
        Case{"%{private}d and %ld", {5, 6L}, "<private> and 6"},
        Case{"100%% sure %s", {}, "100% sure (null)"},
        Case{"extra ignored", {"x"}, "extra ignored"},
        Case{"unknown %q stays", {}, "unknown %q stays"},
        Case{"unterminated %{public", {"x"}, "unterminated %{public"}));

} // namespace
} // namespace platform::log
