#include "app/services/analytics/AnalyticsRequestRewriting.h"

#include "platform/log/CapturingSink.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using platform::analytics::HttpRequest;
using platform::log::Level;

HttpRequest requestTo(std::optional<std::string> url)
{
    return HttpRequest{std::move(url), "POST", {{"Authorization", "Basic a2V5Og=="}, {"X-Other", "1"}}, "{\"batch\":[]}"};
}

TEST(RequestRewritingTest, HostIsReplacedAndThePrefixPutBeforeThePath)
{
    struct Case {
        const char* url;
        const char* proxyHost;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https://api.segment.io/v1/batch", "quorvel.com",
         "https://quorvel.com/segment/tessaryinstaller/v1/batch"},
        {"https://api.segment.io", "quorvel.com", "https://quorvel.com/segment/tessaryinstaller"},
        {"https://api.segment.io/", "quorvel.com", "https://quorvel.com/segment/tessaryinstaller/"},
        {"http://user@api.segment.io:8080/v1/a%2Fb?x=%20y#part", "proxy.example",
         "http://user@proxy.example:8080/segment/tessaryinstaller/v1/a%2Fb?x=%20y#part"},
        {"https://api.segment.io/v1/batch", "127.0.0.1", "https://127.0.0.1/segment/tessaryinstaller/v1/batch"},
        {"https://api.segment.io/v1/batch", "", std::nullopt},
        {"https://api.segment.io/v1/batch", "bad host/with path", std::nullopt},
    };
    for (const auto& [url, proxyHost, expected] : cases) {
        const HttpRequest original = requestTo(url);
        const HttpRequest rewritten = rewriteAnalyticsRequest(original, proxyHost);
        EXPECT_EQ(rewritten.url, expected) << url << " via '" << proxyHost << "'";
        EXPECT_EQ(rewritten.method, original.method);
        EXPECT_EQ(rewritten.headers, original.headers);
        EXPECT_EQ(rewritten.body, original.body);
    }
}

TEST(RequestRewritingTest, RequestWithoutAUsableUrlIsLoggedAndLeftAlone)
{
    for (const auto& url : {std::optional<std::string>(), std::optional<std::string>("not a url"),
                            std::optional<std::string>("/v1/batch")}) {
        auto capture = platform::log::CapturingSink::install();
        const HttpRequest rewritten = rewriteAnalyticsRequest(requestTo(url), "quorvel.com");
        EXPECT_EQ(rewritten.url, url);
        const auto records = capture->records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, Level::error);
        EXPECT_EQ(records[0].category, "app");
        EXPECT_EQ(records[0].text, "Could not rewrite analytics request URL! Will not redirect.");
    }
}

} // namespace
} // namespace app
