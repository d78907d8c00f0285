#pragma once

#include "app/services/analytics/SegmentAnalyticsProtocol.h"
#include "platform/analytics/Configuration.h"
#include "platform/foundation/Bundle.h"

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

/// The body of the "segmentAnalytics" registration: the client with the main bundle's write key,
/// its traffic rewritten to the proxy host read now. None when the build has no write key (said
/// once in the log): nothing is then sent.
std::shared_ptr<SegmentAnalyticsProtocol> makeSegmentAnalytics();
/// The same for a bundle and over the given client settings (tests aim the service address at
/// loopback).
std::shared_ptr<SegmentAnalyticsProtocol> makeSegmentAnalytics(const platform::Bundle& bundle,
                                                               platform::analytics::Configuration client);

} // namespace app
