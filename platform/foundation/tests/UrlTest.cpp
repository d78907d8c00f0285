#include "platform/foundation/Url.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

struct Components {
    const char* text;
    const char* scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    const char* path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    const char* string;
};

class UrlComponentsTest : public ::testing::TestWithParam<Components> {};

TEST_P(UrlComponentsTest, SplitsAndRebuildsTheAddress)
{
    const auto& expected = GetParam();
    const auto url = Url::parse(expected.text);
    ASSERT_TRUE(url) << expected.text;
    EXPECT_EQ(url->scheme(), expected.scheme);
    EXPECT_EQ(url->host(), expected.host);
    EXPECT_EQ(url->port(), expected.port);
    EXPECT_EQ(url->path(), expected.path);
    EXPECT_EQ(url->query(), expected.query);
    EXPECT_EQ(url->fragment(), expected.fragment);
    EXPECT_EQ(url->string(), expected.string);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlComponentsTest,
    ::testing::Values(
        Components{"https://example.com", "https", "example.com", {}, "", {}, {}, "https://example.com"},
        Components{"https://example.com/", "https", "example.com", {}, "/", {}, {}, "https://example.com/"},
        Components{"https://example.com?a=1", "https", "example.com", {}, "", "a=1", {}, "https://example.com?a=1"},
        Components{"HTTPS://api.example.com:8443/v1/b%20c?x=1&y=%2F#top", "https", "api.example.com", 8443,
                   "/v1/b%20c", "x=1&y=%2F", "top", "https://api.example.com:8443/v1/b%20c?x=1&y=%2F#top"},
        Components{"https://example.com:443/", "https", "example.com", 443, "/", {}, {}, "https://example.com:443/"},
        Components{"http://[::1]:9/a", "http", "[::1]", 9, "/a", {}, {}, "http://[::1]:9/a"},
        Components{"x-custom://host/p", "x-custom", "host", {}, "/p", {}, {}, "x-custom://host/p"},
        Components{"file:///etc/hosts", "file", {}, {}, "/etc/hosts", {}, {}, "file:///etc/hosts"}));

TEST(UrlTest, RefusesWhatIsNotAnAbsoluteAddress)
{
    for (const char* text : {"", "not a url", "example.com/path", "/just/a/path", "https://", "https://host/a b",
                             "https://host:99999/", "mailto:someone@example.com"}) {
        EXPECT_FALSE(Url::parse(text)) << text;
    }
    using namespace std::string_view_literals;
    EXPECT_FALSE(Url::parse("https://example.com\0.evil.example/"sv));
}

TEST(UrlTest, KeepsUserInformation)
{
    const auto url = Url::parse("https://user:secret@example.com/p");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->host(), "example.com");
}

TEST(UrlTest, ReplacingHostAndPrefixingPathKeepsEverythingElse)
{
    auto url = *Url::parse("http://user@api.example.com:8080/v1/batch?write=1#f");
    ASSERT_TRUE(url.setHost("proxy.example.org"));
    ASSERT_TRUE(url.setPath("/prefix/part" + url.path()));
    EXPECT_EQ(url.string(), "http://user@proxy.example.org:8080/prefix/part/v1/batch?write=1#f");

    auto bare = *Url::parse("https://api.example.com");
    ASSERT_TRUE(bare.setPath("/prefix" + bare.path()));
    EXPECT_EQ(bare.string(), "https://api.example.com/prefix");
}

TEST(UrlTest, SettersRefuseInvalidComponentsAndLeaveTheAddressAlone)
{
    auto url = *Url::parse("https://example.com:8080/a?q=1#f");
    const auto before = url.string();
    EXPECT_FALSE(url.setHost(""));
    EXPECT_FALSE(url.setHost("bad host"));
    EXPECT_FALSE(url.setHost("a/b"));
    EXPECT_FALSE(url.setScheme("1http"));
    EXPECT_FALSE(url.setScheme(""));
    EXPECT_FALSE(url.setPort(0));
    EXPECT_FALSE(url.setPort(65536));
    EXPECT_FALSE(url.setPath("relative"));
    EXPECT_FALSE(url.setPath("/with space"));
    EXPECT_FALSE(url.setPath("/bad%2"));
    EXPECT_FALSE(url.setPath("/bad%zz"));
    EXPECT_FALSE(url.setQuery("a b"));
    EXPECT_FALSE(url.setFragment("a#b"));
    EXPECT_EQ(url.string(), before);
}

TEST(UrlTest, SettersChangeEachComponent)
{
    auto url = *Url::parse("https://example.com/a?q=1#f");
    ASSERT_TRUE(url.setScheme("http"));
    ASSERT_TRUE(url.setPort(8080));
    ASSERT_TRUE(url.setPath("/b/c%2F"));
    ASSERT_TRUE(url.setQuery("x=/?y"));
    ASSERT_TRUE(url.setFragment(std::nullopt));
    EXPECT_EQ(url.string(), "http://example.com:8080/b/c%2F?x=/?y");
    ASSERT_TRUE(url.setPort(std::nullopt));
    ASSERT_TRUE(url.setQuery(std::nullopt));
    ASSERT_TRUE(url.setPath(""));
    EXPECT_EQ(url.string(), "http://example.com");
    EXPECT_EQ(url.path(), "");
}

TEST(UrlTest, CopiesAreIndependentValuesComparedByTheirText)
{
    const auto original = *Url::parse("https://example.com/a");
    auto copy = original;
    EXPECT_EQ(copy, original);
    ASSERT_TRUE(copy.setHost("other.example.com"));
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.host(), "example.com");

    auto assigned = *Url::parse("https://z.example.com");
    assigned = copy;
    EXPECT_EQ(assigned, copy);

    const std::set<Url> ordered{*Url::parse("https://b.example"), *Url::parse("https://a.example"),
                                *Url::parse("https://a.example")};
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered.begin()->host(), "a.example");
}

} // namespace
} // namespace platform
