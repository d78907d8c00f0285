#include "app/ui/PageTexts.h"

#include "app/services/AppServiceKeys.h"
#include "app/services/Links.h"
#include "app/services/WorkspaceProtocol.h"
#include "app/ui/LinkedText.h"
#include "app/ui/ResourceBundle.h"
#include "daemon/interface/VersionProviderProtocol.h"
#include "daemon/interface/VersionServiceKey.h"
#include "platform/di/Container.h"

namespace app {

namespace {

QString localized(const char* key)
{
    return ResourceBundle::forCode()->localizedString(key);
}

std::optional<QUrl> qtUrl(const std::optional<platform::Url>& url)
{
    if (!url)
        return std::nullopt;
    // In strict mode a malformed address gives an invalid QUrl instead of a repaired one.
    return QUrl(QString::fromStdString(url->string()), QUrl::StrictMode);
}

} // namespace

QString PageTexts::zeroAvailableInstallationOptionsText()
{
    return linkedText(localized("no_installation_options_available"),
                      {{localized("no_installation_options_available_link"), qtUrl(downloadPageURL())}});
}

QString PageTexts::termsOfServiceText()
{
    return linkedText(localized("terms_of_service_agreement"),
                      {{localized("terms_of_service_link"), qtUrl(termsOfServiceURL())},
                       {localized("privacy_notice_link"), qtUrl(privacyNoticeURL())}});
}

QString PageTexts::copyright()
{
    const auto versionProvider = platform::di::Container::shared().resolve(qvdaemon::keys::versionProvider);
    return QString::fromStdString(versionProvider->copyright());
}

QString PageTexts::percentage(double fraction)
{
    // Rounds to a whole percent, so 0.456 gives "46%" and 1.2 gives "120%".
    return QString::asprintf("%.0f%%", fraction * 100);
}

bool PageTexts::openLink(const QString& address)
{
    const auto url = platform::Url::parse(address.toStdString());
    // An address that does not parse answers false without reaching the workspace.
    if (!url)
        return false;
    return platform::di::Container::shared().resolve(keys::workspace)->open(*url);
}

} // namespace app
