#pragma once

#include "app/ui/ImageResource.h"
#include "app/ui/LocalizationKey.h"

namespace app {

/// What the all-set page shows: its picture, title, text and button title.
struct AllSetPageConfiguration {
    ImageResource imageResource;
    LocalizationKey titleKey;
    LocalizationKey descriptionKey;
    LocalizationKey actionKey;

    friend bool operator==(const AllSetPageConfiguration&, const AllSetPageConfiguration&) = default;

    // Each made once, on first use.
    static const AllSetPageConfiguration& defaultBrowserReady();
    static const AllSetPageConfiguration& firefoxAndOthers();
    static const AllSetPageConfiguration& firefoxOnly();
    static const AllSetPageConfiguration& closeOnly();
};

} // namespace app
