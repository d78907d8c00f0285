/*
 * Resolves the card's icon through the asset catalog, or gives an empty URL when no image resource
 * is set.
 */
#include "app/ui/components/InstallationItemConfiguration.h"

#include "app/ui/components/AssetCatalog.h"

namespace app {

QUrl InstallationItemConfiguration::imageUrl() const
{
    return imageResource ? AssetCatalog::existingImageUrl(*imageResource) : QUrl();
}

} // namespace app
