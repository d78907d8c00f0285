#pragma once

#include "app/services/analytics/SegmentAnalyticsProtocol.h"
#include "platform/analytics/Configuration.h"

#include <memory>
#include <string>

namespace app {

/// The user default that may name the analytics proxy host: a host name, not a URL.
inline constexpr const char* analyticsProxyDefaultsKey = "AnalyticsProxyBaseURL";
/// The info-dictionary entry that holds the write key of the analytics source.
inline constexpr const char* segmentWriteKeyInfoKey = "QVSegmentWriteKey";

/// The standard user defaults' string for "AnalyticsProxyBaseURL", used as it is; the maker's web
/// host when there is none.
std::string analyticsProxyHost();

/// The body of the "segmentAnalytics" registration: the client with the bundle's write key, its
/// traffic rewritten to the proxy host read now.
std::shared_ptr<SegmentAnalyticsProtocol> makeSegmentAnalytics();
/// The same over the given client settings (tests aim the service address at loopback).
std::shared_ptr<SegmentAnalyticsProtocol> makeSegmentAnalytics(platform::analytics::Configuration client);

} // namespace app
