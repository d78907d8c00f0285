/*
 * Checks KeyFile's reading of desktop-entry style text. parse answers a false value for malformed
 * text instead of throwing, and the typed getters answer nothing or an empty list for a missing
 * group or key. Values are unescaped once, at read time, while their own inner syntax such as Exec
 * quoting is left for the caller.
 */
#include "platform/workspace/KeyFile.h"

#include <gtest/gtest.h>

namespace platform::workspace {
namespace {

TEST(KeyFileTest, ReadsGroupsKeysAndStringEscapes)
{
    const auto file = KeyFile::parse("# comment\n"
                                     "[Desktop Entry]\n"
                                     "Name = Fake Browser  \n"
                                     "Icon=browser \r\n"
                                     "Comment=a\\sb\\nc\\td\\\\e\\r\n"
                                     "Exec=run \"\\\\$x\"\n"
                                     "Hidden=true\n"
                                     "\n"
                                     "[Other]\n"
                                     "Name=other\n");
    ASSERT_TRUE(file);
    // Blanks around the '=' separate; blanks after the value are part of it, a CR before the LF is not.
    EXPECT_EQ(file->string("Desktop Entry", "Name"), "Fake Browser  ");
    EXPECT_EQ(file->string("Desktop Entry", "Icon"), "browser ");
    EXPECT_EQ(file->string("Desktop Entry", "Comment"), "a b\nc\td\\e\r");
    // The Exec quoting's own escapes survive the string escapes for the next layer.
    EXPECT_EQ(file->string("Desktop Entry", "Exec"), "run \"\\$x\"");
    EXPECT_EQ(file->boolean("Desktop Entry", "Hidden"), true);
    EXPECT_EQ(file->string("Other", "Name"), "other");
    EXPECT_EQ(file->string("Other", "Exec"), std::nullopt);
    EXPECT_EQ(file->string("Missing", "Name"), std::nullopt);
}

TEST(KeyFileTest, SplitsListsOnUnescapedSemicolons)
{
    // Escaped semicolons stay inside an item, while the empty item between ;; and the one after
    // the trailing ; are dropped.
    const auto file = KeyFile::parse("[Default Applications]\n"
                                     "x-scheme-handler/https=a.desktop;b\\;c.desktop;;d.desktop;\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->stringList("Default Applications", "x-scheme-handler/https"),
              (std::vector<std::string>{"a.desktop", "b;c.desktop", "d.desktop"}));
    // A missing list key gives an empty list, not nothing.
    EXPECT_TRUE(file->stringList("Default Applications", "x-scheme-handler/http").empty());
}

TEST(KeyFileTest, BooleanAcceptsOnlyTrueAndFalse)
{
    // Matching is exact and case-sensitive, yet trailing blanks and tabs are ignored for booleans,
    // unlike for strings.
    const auto file = KeyFile::parse("[G]\nA=false\nB=yes\nC=True\nD=true \t\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->boolean("G", "A"), false);
    EXPECT_EQ(file->boolean("G", "D"), true);
    EXPECT_EQ(file->boolean("G", "B"), std::nullopt);
    EXPECT_EQ(file->boolean("G", "C"), std::nullopt);
}

// Each case makes parse answer a false value for the whole text, not a partial file.
TEST(KeyFileTest, RejectsMalformedFiles)
{
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"pair before any group", "Name=x\n[Desktop Entry]\n"},
        {"line without '='", "[Desktop Entry]\nName\n"},
        {"empty key", "[Desktop Entry]\n=x\n"},
        {"unclosed group header", "[Desktop Entry\nName=x\n"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(KeyFile::parse(c.text)) << c.what;
}

TEST(KeyFileTest, ARepeatedGroupContinuesTheFirstAndTheLastValueOfAKeyCounts)
{
    // The second [Default Applications] header adds to the first group: text/html keeps its
    // earlier value, the https key takes its later one, and the group in between stays separate.
    const auto file = KeyFile::parse("[Default Applications]\n"
                                     "text/html=a.desktop\n"
                                     "x-scheme-handler/https=a.desktop\n"
                                     "[Added Associations]\n"
                                     "text/html=c.desktop\n"
                                     "[Default Applications]\n"
                                     "x-scheme-handler/https=b.desktop\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->string("Default Applications", "text/html"), "a.desktop");
    EXPECT_EQ(file->string("Default Applications", "x-scheme-handler/https"), "b.desktop");
    EXPECT_EQ(file->string("Added Associations", "text/html"), "c.desktop");
}

TEST(KeyFileTest, LoadAnswersNothingForAMissingFile)
{
    EXPECT_FALSE(KeyFile::load("/nonexistent/folder/file.desktop"));
}

} // namespace
} // namespace platform::workspace
