/*
 * Maps the selected options to an all-set variant, and a variant to its page configuration.
 */
#include "app/services/models/AllSetVariant.h"

namespace app {

using core::QVInstallationOptions;

std::optional<AllSetVariant> allSetVariant(QVInstallationOptions options)
{
    if (options.isEmpty())
        return std::nullopt;
    if (!options.contains(QVInstallationOptions::firefox))
        return AllSetVariant::defaultBrowserReady;
    // Exactly firefox gives firefoxOnly; firefox plus chrome, for example, gives firefoxAndOthers.
    if (options == QVInstallationOptions::firefox)
        return AllSetVariant::firefoxOnly;
    return AllSetVariant::firefoxAndOthers;
}

const AllSetPageConfiguration& configuration(AllSetVariant variant)
{
    switch (variant) {
    case AllSetVariant::defaultBrowserReady: return AllSetPageConfiguration::defaultBrowserReady();
    case AllSetVariant::firefoxAndOthers: return AllSetPageConfiguration::firefoxAndOthers();
    case AllSetVariant::firefoxOnly: return AllSetPageConfiguration::firefoxOnly();
    case AllSetVariant::closeOnly: return AllSetPageConfiguration::closeOnly();
    }
    // Reached only for a value outside the enumerators.
    return AllSetPageConfiguration::closeOnly();
}

} // namespace app
