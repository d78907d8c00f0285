#pragma once

#include "app/services/models/AllSetPageConfiguration.h"

#include "core/QVInstallationOptions.h"

#include <optional>

namespace app {

/// Which ending the all-set page shows.
enum class AllSetVariant {
    /// Firefox not selected; the default browser's extension was installed.
    defaultBrowserReady,
    /// Firefox selected with at least one other option.
    firefoxAndOthers,
    /// Firefox is the only option.
    firefoxOnly,
    /// Firefox not selected, and the default browser's extension was not among the options.
    closeOnly,
};

/// The variant the options alone decide: none for no option; never `closeOnly`, which also needs
/// the default browser.
std::optional<AllSetVariant> allSetVariant(core::QVInstallationOptions options);

/// The page configuration of the same name.
const AllSetPageConfiguration& configuration(AllSetVariant variant);

} // namespace app
