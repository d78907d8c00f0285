/*
 * Builds the application's fixed web addresses from the build's maker host, parsing each into a
 * function-local static on the first call. Later calls return that same optional without parsing
 * again. A text that fails to parse stays an empty optional for the life of the process.
 */
#include "app/services/Links.h"

#include "qv/BuildSettings.h"

#include <string>

namespace app {

namespace {

constexpr const char* appStoreWebHost = "apps.apple.com";

std::string makerSite()
{
    return std::string("https://") + qv::build::makerWebHost;
}

std::string makerWwwSite()
{
    return std::string("https://www.") + qv::build::makerWebHost;
}

} // namespace

const std::optional<platform::Url>& loginPageURL()
{
    static const auto url = platform::Url::parse(makerSite() + "/?ac=1&qvnorefresh=1");
    return url;
}

const std::optional<platform::Url>& downloadPageURL()
{
    static const auto url = platform::Url::parse(makerSite() + "/download");
    return url;
}

const std::optional<platform::Url>& safariExtensionAppStorePageURL()
{
    static const auto url =
        platform::Url::parse(std::string("https://") + appStoreWebHost + "/us/app/quorvel-for-safari/id4817730295");
    return url;
}

const std::optional<platform::Url>& privacyNoticeURL()
{
    static const auto url = platform::Url::parse(makerWwwSite() + "/legal-center/privacy-notice");
    return url;
}

const std::optional<platform::Url>& termsOfServiceURL()
{
    static const auto url = platform::Url::parse(makerWwwSite() + "/legal-center/terms-of-service/personal");
    return url;
}

} // namespace app
