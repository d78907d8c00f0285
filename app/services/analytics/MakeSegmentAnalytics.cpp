#include "app/services/analytics/MakeSegmentAnalytics.h"

#include "app/services/AppLogger.h"
#include "app/services/analytics/AnalyticsRequestRewriting.h"
#include "app/services/analytics/SegmentAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "qv/BuildSettings.h"

#include <mutex>

namespace app {
namespace {

std::optional<std::string> infoString(const platform::Bundle& bundle, std::string_view key)
{
    const auto* value = bundle.object(key);
    if (value == nullptr || value->string() == nullptr) {
        return std::nullopt;
    }
    return *value->string();
}

} // namespace

std::string analyticsProxyHost()
{
    return platform::UserDefaults::standard().string(analyticsProxyDefaultsKey).value_or(qv::build::makerWebHost);
}

std::shared_ptr<SegmentAnalyticsProtocol> makeSegmentAnalytics()
{
    return makeSegmentAnalytics(platform::Bundle::main(), platform::analytics::Configuration{});
}

std::shared_ptr<SegmentAnalyticsProtocol> makeSegmentAnalytics(const platform::Bundle& bundle,
                                                               platform::analytics::Configuration client)
{
    // The write key is the application's, not the code's: it comes from the info dictionary, which
    // the build fills in. The client makes no lifecycle events of its own.
    client.writeKey = infoString(bundle, segmentWriteKeyInfoKey).value_or("");
    if (client.writeKey.empty()) {
        // Both holders of the registration may ask; the log says it once.
        static std::once_flag said;
        std::call_once(said, [] { logger().notice("No analytics write key in this build; usage events are not sent."); });
        return nullptr;
    }
    client.applicationIdentifier = bundle.bundleIdentifier().value_or("com.quorvel.QVInstallerApp");
    client.applicationName = infoString(bundle, "CFBundleName").value_or("QVInstallerApp");
    client.applicationVersion = infoString(bundle, "CFBundleShortVersionString").value_or(qv::build::version);

    // Read once: a change of the default takes effect at the next launch.
    client.requestHook = [proxyHost = analyticsProxyHost()](platform::analytics::HttpRequest request) {
        return rewriteAnalyticsRequest(std::move(request), proxyHost);
    };
    return std::make_shared<SegmentAnalytics>(std::move(client));
}

} // namespace app
