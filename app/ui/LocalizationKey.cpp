/*
 * Maps each LocalizationKey to its key string, lists every key, and looks texts up. rawValue is
 * the one place that spells the strings, in the enum's order. allLocalizationKeys repeats the
 * enumerators by hand, so a new key needs an enumerator, a case here, an array entry, and the
 * count raised in both this file and the header. localizedString joins rawValue to the bundle's
 * lookup.
 */
#include "app/ui/LocalizationKey.h"

#include "app/ui/ResourceBundle.h"

namespace app {

const char* rawValue(LocalizationKey key)
{
    // The switch has no default, so each enumerator needs its own case. A value outside the
    // enumerators, such as one cast from an integer, matches no case and falls past the switch to
    // the final return.
    switch (key) {
    // Each string is the enumerator's name in snake case; for example,
    // allSelectedExtensionsAreReady becomes all_selected_extensions_are_ready. The literals live
    // for the whole program, so callers may keep the returned pointer.
    case LocalizationKey::allSelectedExtensionsAreReady: return "all_selected_extensions_are_ready";
    case LocalizationKey::allSet: return "all_set";
    case LocalizationKey::alreadyInstalled: return "already_installed";
    case LocalizationKey::appStore: return "app_store";
    case LocalizationKey::authenticateAsAdmin: return "authenticate_as_admin";
    case LocalizationKey::authorizationNotGivenText: return "authorization_not_given_text";
    case LocalizationKey::cancel: return "cancel";
    case LocalizationKey::cancelInstallationMessage: return "cancel_installation_message";
    case LocalizationKey::chrome: return "chrome";
    case LocalizationKey::close: return "close";
    case LocalizationKey::closeAnyway: return "close_anyway";
    // The enumerator carries a trailing underscore, but the key string is plain continue.
    case LocalizationKey::continue_: return "continue";
    case LocalizationKey::continueInstallation: return "continue_installation";
    case LocalizationKey::couldNotInstallForAllUsers: return "could_not_install_for_all_users";
    case LocalizationKey::dialogMessage: return "dialog_message";
    case LocalizationKey::edge: return "edge";
    case LocalizationKey::finishInstallationForFirefox: return "finish_installation_for_firefox";
    case LocalizationKey::finishInstallationInFirefox: return "finish_installation_in_firefox";
    case LocalizationKey::firefox: return "firefox";
    case LocalizationKey::firefoxInstallOnlyCurrentUser: return "firefox_install_only_current_user";
    case LocalizationKey::goBack: return "go_back";
    case LocalizationKey::install: return "install";
    case LocalizationKey::installForAllUsers: return "install_for_all_users";
    case LocalizationKey::installForCurrentUserOnly: return "install_for_current_user_only";
    case LocalizationKey::installationInProgress: return "installation_in_progress";
    case LocalizationKey::installed: return "installed";
    case LocalizationKey::installingQuorvel: return "installing_quorvel";
    case LocalizationKey::noInstallationOptionsAvailable: return "no_installation_options_available";
    case LocalizationKey::noInstallationOptionsAvailableLink: return "no_installation_options_available_link";
    case LocalizationKey::openFirefoxToCompleteInstallation: return "open_firefox_to_complete_installation";
    case LocalizationKey::openFirefoxToCompleteInstallationOthersAreReady: return "open_firefox_to_complete_installation_others_are_ready";
    case LocalizationKey::openQvInFirefox: return "open_qv_in_firefox";
    case LocalizationKey::openQvOnDefaultBrowser: return "open_qv_on_default_browser";
    case LocalizationKey::privacyNoticeLink: return "privacy_notice_link";
    case LocalizationKey::quorvelExtChrome: return "quorvel_ext_chrome";
    case LocalizationKey::quorvelExtEdge: return "quorvel_ext_edge";
    case LocalizationKey::quorvelExtFirefox: return "quorvel_ext_firefox";
    case LocalizationKey::quorvelExtSafari: return "quorvel_ext_safari";
    case LocalizationKey::safari: return "safari";
    case LocalizationKey::selectYourPreferredOptions: return "select_your_preferred_options";
    case LocalizationKey::somethingWentWrong: return "something_went_wrong";
    case LocalizationKey::termsOfServiceAgreement: return "terms_of_service_agreement";
    case LocalizationKey::termsOfServiceLink: return "terms_of_service_link";
    case LocalizationKey::tryAgainWithAdministratorAccount: return "try_again_with_administrator_account";
    case LocalizationKey::unavailableOnComputer: return "unavailable_on_computer";
    // The apostrophe-free enumerator maps to you_havent_finished_yet, with no apostrophe in the
    // key either.
    case LocalizationKey::youHaventFinishedYet: return "you_havent_finished_yet";
    // This is the last enumerator; the array below must end with it too, since both follow
    // declaration order.
    case LocalizationKey::yourDefault: return "your_default";
    }
    // Reached only for a value that matches none of the cases above.
    return "";
}

// Sized 47 to match the 47 enumerators. With fewer initializers, the remaining slots would be
// value-initialized to the first enumerator, allSelectedExtensionsAreReady, without any error.
// More than 47 initializers does not compile.
const std::array<LocalizationKey, 47> allLocalizationKeys{
    LocalizationKey::allSelectedExtensionsAreReady,
    LocalizationKey::allSet,
    LocalizationKey::alreadyInstalled,
    LocalizationKey::appStore,
    LocalizationKey::authenticateAsAdmin,
    LocalizationKey::authorizationNotGivenText,
    LocalizationKey::cancel,
    LocalizationKey::cancelInstallationMessage,
    LocalizationKey::chrome,
    LocalizationKey::close,
    LocalizationKey::closeAnyway,
    LocalizationKey::continue_,
    LocalizationKey::continueInstallation,
    LocalizationKey::couldNotInstallForAllUsers,
    LocalizationKey::dialogMessage,
    LocalizationKey::edge,
    LocalizationKey::finishInstallationForFirefox,
    LocalizationKey::finishInstallationInFirefox,
    LocalizationKey::firefox,
    LocalizationKey::firefoxInstallOnlyCurrentUser,
    LocalizationKey::goBack,
    LocalizationKey::install,
    LocalizationKey::installForAllUsers,
    LocalizationKey::installForCurrentUserOnly,
    LocalizationKey::installationInProgress,
    LocalizationKey::installed,
    LocalizationKey::installingQuorvel,
    LocalizationKey::noInstallationOptionsAvailable,
    LocalizationKey::noInstallationOptionsAvailableLink,
    LocalizationKey::openFirefoxToCompleteInstallation,
    LocalizationKey::openFirefoxToCompleteInstallationOthersAreReady,
    LocalizationKey::openQvInFirefox,
    LocalizationKey::openQvOnDefaultBrowser,
    LocalizationKey::privacyNoticeLink,
    LocalizationKey::quorvelExtChrome,
    LocalizationKey::quorvelExtEdge,
    LocalizationKey::quorvelExtFirefox,
    LocalizationKey::quorvelExtSafari,
    LocalizationKey::safari,
    LocalizationKey::selectYourPreferredOptions,
    LocalizationKey::somethingWentWrong,
    LocalizationKey::termsOfServiceAgreement,
    LocalizationKey::termsOfServiceLink,
    LocalizationKey::tryAgainWithAdministratorAccount,
    LocalizationKey::unavailableOnComputer,
    LocalizationKey::youHaventFinishedYet,
    LocalizationKey::yourDefault,
};

QString localizedString(LocalizationKey key)
{
    // Calls rawValue and asks the bundle of ResourceBundle::forCode() on every call, caching
    // nothing, so the text follows whatever that bundle returns at the moment of the call.
    return ResourceBundle::forCode()->localizedString(rawValue(key));
}

} // namespace app
