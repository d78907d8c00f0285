#pragma once

#include <QString>

#include <array>

namespace app {

/// The keys of every text the application shows, in the alphabetical order of their strings.
enum class LocalizationKey {
    allSelectedExtensionsAreReady,
    allSet,
    alreadyInstalled,
    appStore,
    authenticateAsAdmin,
    authorizationNotGivenText,
    cancel,
    cancelInstallationMessage,
    chrome,
    close,
    closeAnyway,
    continue_, // "continue" is a keyword
    continueInstallation,
    couldNotInstallForAllUsers,
    dialogMessage,
    edge,
    finishInstallationForFirefox,
    finishInstallationInFirefox,
    firefox,
    firefoxInstallOnlyCurrentUser,
    goBack,
    install,
    installForAllUsers,
    installForCurrentUserOnly,
    installationInProgress,
    installed,
    installingQuorvel,
    noInstallationOptionsAvailable,
    noInstallationOptionsAvailableLink,
    openFirefoxToCompleteInstallation,
    openFirefoxToCompleteInstallationOthersAreReady,
    openQvInFirefox,
    openQvOnDefaultBrowser,
    privacyNoticeLink,
    quorvelExtChrome,
    quorvelExtEdge,
    quorvelExtFirefox,
    quorvelExtSafari,
    safari,
    selectYourPreferredOptions,
    somethingWentWrong,
    termsOfServiceAgreement,
    termsOfServiceLink,
    tryAgainWithAdministratorAccount,
    unavailableOnComputer,
    youHaventFinishedYet,
    yourDefault,
};

/// The key string looked up in the translations.
const char* rawValue(LocalizationKey key);

/// Every key, in declaration order.
extern const std::array<LocalizationKey, 47> allLocalizationKeys;

/// The text of a key in the current language, looked up now; the key string itself when the
/// translations have no text for it.
QString localizedString(LocalizationKey key);

} // namespace app
