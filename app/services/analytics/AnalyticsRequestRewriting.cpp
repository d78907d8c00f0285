/*
 * Redirects an analytics request to the proxy host by rewriting only its address field.
 */
#include "app/services/analytics/AnalyticsRequestRewriting.h"

#include "app/services/AppLogger.h"
#include "platform/foundation/Url.h"

namespace app {

platform::analytics::HttpRequest rewriteAnalyticsRequest(platform::analytics::HttpRequest request,
                                                         const std::string& proxyHost)
{
    platform::analytics::HttpRequest copy = std::move(request);
    // A request with no address and one whose address does not parse both take the same logged,
    // unchanged path.
    const auto url = copy.url ? platform::Url::parse(*copy.url) : std::nullopt;
    if (!url) {
        logger().error("Could not rewrite analytics request URL! Will not redirect.");
        return copy;
    }
    auto rewritten = *url;
    if (!rewritten.setHost(proxyHost) || !rewritten.setPath(std::string(analyticsPathPrefix) + url->path())) {
        copy.url.reset();
        return copy;
    }
    copy.url = rewritten.string();
    return copy;
}

} // namespace app
