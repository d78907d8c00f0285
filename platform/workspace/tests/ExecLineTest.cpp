/*
 * Checks how ExecLine turns an Exec value into argument vectors. parse splits the words, and
 * commandLines expands field codes against addresses and an entry. Both steps report bad input by
 * throwing a workspace Error.
 */
#include "platform/workspace/ExecLine.h"

#include "platform/foundation/Error.h"
#include "platform/workspace/WorkspaceError.h"

#include <gtest/gtest.h>

namespace platform::workspace {
namespace {

using Lines = std::vector<std::vector<std::string>>;

// Supplies what %c, %i and %k expand to: the name, the icon and the entry's path.
const ExecLine::Entry entry{"Fake Browser", "fake-icon", "/apps/fake.desktop"};

TEST(ExecLineTest, SplitsOnBlanksAndHonoursQuotes)
{
    // Blanks separate words and vanish at the ends. Double quotes keep blanks, may start mid-word
    // and join their prefix, and inside them a backslash escapes a quote, backtick, dollar or
    // backslash. Single quotes and shell symbols stay literal.
    const struct {
        const char* exec;
        std::vector<std::string> arguments;
    } cases[] = {
        {"browser --new-tab %u", {"browser", "--new-tab", "%u"}},
        {"  browser\t\t%u  ", {"browser", "%u"}},
        {"\"/opt/My Browser/run\" %U", {"/opt/My Browser/run", "%U"}},
        {"run \"a \\\"quoted\\\" \\`word\\` \\$HOME \\\\\"", {"run", "a \"quoted\" `word` $HOME \\"}},
        {"run pre\"fix suffix\"", {"run", "prefix suffix"}},
        {"run \"\"", {"run", ""}},
        {"run it's;$(x)", {"run", "it's;$(x)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecLine::parse(c.exec).arguments(), c.arguments) << c.exec;
}

TEST(ExecLineTest, RejectsAnUnbalancedQuoteOrAnEmptyLine)
{
    // Each of these fails in parse itself, not later in commandLines.
    for (const char* exec : {"run \"open", "", "   "}) {
        try {
            ExecLine::parse(exec);
            ADD_FAILURE() << "accepted '" << exec << "'";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), WorkspaceError::notAnApplicationCode) << exec;
        }
    }
}

TEST(ExecLineTest, ExpandsFieldCodes)
{
    const std::string page = "https://example.org/p?q=1";
    const std::string other = "https://example.net/";
    // %u gives a line per address and %U all addresses in one, and both vanish without addresses.
    // %f and %F decode file addresses to paths. Without any address code, as in %%u, the addresses
    // go at the end of one line.
    const struct {
        const char* exec;
        std::vector<std::string> urls;
        Lines lines;
    } cases[] = {
        {"b %u", {page}, {{"b", page}}},
        {"b --url=%u", {page}, {{"b", "--url=" + page}}},
        {"b %u", {page, other}, {{"b", page}, {"b", other}}},
        {"b %U --x", {page, other}, {{"b", page, other, "--x"}}},
        {"b %U", {}, {{"b"}}},
        {"b %u", {}, {{"b"}}},
        {"b %f", {"file:///tmp/a%20b.html"}, {{"b", "/tmp/a b.html"}}},
        {"b %F", {"file://localhost/tmp/x", page}, {{"b", "/tmp/x", page}}},
        {"b %i %c %k", {}, {{"b", "--icon", "fake-icon", "Fake Browser", "/apps/fake.desktop"}}},
        {"b 100%% %d %D %n %N %v %m", {}, {{"b", "100%"}}},
        {"b %%u", {page}, {{"b", "%u", page}}},
        {"b --new-window", {page, other}, {{"b", "--new-window", page, other}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecLine::parse(c.exec).commandLines(c.urls, entry), c.lines) << c.exec;
}

TEST(ExecLineTest, LeavesOutTheIconOptionWithoutAnIcon)
{
    EXPECT_EQ(ExecLine::parse("b %i %u").commandLines({"https://a/"}, {"n", "", "/k"}), (Lines{{"b", "https://a/"}}));
}

TEST(ExecLineTest, NeverSplitsAnExpandedAddress)
{
    const std::string hostile = "https://example.org/a b\"c'd;e$(touch pwned)`id`\\f %u";
    EXPECT_EQ(ExecLine::parse("\"/opt/x y/b\" --open %u").commandLines({hostile}, entry),
              (Lines{{"/opt/x y/b", "--open", hostile}}));
}

TEST(ExecLineTest, RejectsInvalidFieldCodes)
{
    // %U, %F and %i must stand alone as a word, unlike %u in the accepted --url=%u. A trailing
    // lone % is also refused.
    for (const char* exec : {"b %x", "b --url=%U", "b pre%F", "b -%i", "b %"}) {
        try {
            ExecLine::parse(exec).commandLines({"https://a/"}, entry);
            ADD_FAILURE() << "accepted '" << exec << "'";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), WorkspaceError::domain) << exec;
        }
    }
}

} // namespace
} // namespace platform::workspace
