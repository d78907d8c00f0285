/*
 * Defines the four fixed configurations of the all-set page, each a function-local static built on
 * first call and returned by reference.
 */
#include "app/services/models/AllSetPageConfiguration.h"

namespace app {

const AllSetPageConfiguration& AllSetPageConfiguration::defaultBrowserReady()
{
    static const AllSetPageConfiguration value{ImageResource::vaultWithItems(), LocalizationKey::allSet,
                                               LocalizationKey::allSelectedExtensionsAreReady, LocalizationKey::openQvOnDefaultBrowser};
    return value;
}

const AllSetPageConfiguration& AllSetPageConfiguration::firefoxAndOthers()
{
    // Both firefox configurations share the desktop image and the action key; only the title and
    // the text differ.
    static const AllSetPageConfiguration value{ImageResource::desktop(), LocalizationKey::finishInstallationForFirefox,
                                               LocalizationKey::openFirefoxToCompleteInstallationOthersAreReady,
                                               LocalizationKey::openQvInFirefox};
    return value;
}

const AllSetPageConfiguration& AllSetPageConfiguration::firefoxOnly()
{
    static const AllSetPageConfiguration value{ImageResource::desktop(), LocalizationKey::finishInstallationInFirefox,
                                               LocalizationKey::openFirefoxToCompleteInstallation, LocalizationKey::openQvInFirefox};
    return value;
}

const AllSetPageConfiguration& AllSetPageConfiguration::closeOnly()
{
    // Differs from defaultBrowserReady only in its action key, so that key is what tells the two
    // apart under ==.
    static const AllSetPageConfiguration value{ImageResource::vaultWithItems(), LocalizationKey::allSet,
                                               LocalizationKey::allSelectedExtensionsAreReady, LocalizationKey::close};
    return value;
}

} // namespace app
