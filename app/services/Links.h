#pragma once

#include "platform/foundation/Url.h"

#include <optional>

namespace app {

// The fixed web addresses the application opens, each parsed once, on first use; nothing when the
// text does not parse.

/// The login page on the maker's web site.
const std::optional<platform::Url>& loginPageURL();
/// The download page on the maker's web site.
const std::optional<platform::Url>& downloadPageURL();
/// The Safari extension's page in the App Store's web pages.
const std::optional<platform::Url>& safariExtensionAppStorePageURL();
/// The privacy notice, under the maker's "www" host.
const std::optional<platform::Url>& privacyNoticeURL();
/// The terms of service, under the maker's "www" host.
const std::optional<platform::Url>& termsOfServiceURL();

} // namespace app
