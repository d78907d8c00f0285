#pragma once

#include "platform/analytics/HttpRequest.h"

#include <string>
#include <string_view>

namespace app {

/// Put in front of the path of every analytics request, so that the proxy knows where to pass it on.
inline constexpr std::string_view analyticsPathPrefix = "/segment/tessaryinstaller";

/// The request sent to `proxyHost` instead, with the path prefix in front of its path; scheme, port,
/// user, query, fragment, method, headers and body stay as they were. A request without a usable
/// address is logged and returned unchanged; a proxy host that forms no address leaves none.
/// Callable from any thread.
platform::analytics::HttpRequest rewriteAnalyticsRequest(platform::analytics::HttpRequest request,
                                                         const std::string& proxyHost);

} // namespace app
