/*
 * Holds a badge's optional icon and colours and turns them into values QML can bind. Each absent
 * part yields an empty URL or empty string, as in a default-made badge.
 */
#include "app/ui/components/QVBadgeConfiguration.h"

#include "app/ui/components/AssetCatalog.h"

namespace app {

QVBadgeConfiguration::QVBadgeConfiguration(ImageResource imageResource, QString labelKey,
                                           ColorResource foregroundColor, ColorResource backgroundColor)
    : imageResource_(std::move(imageResource)), labelKey_(std::move(labelKey)),
      foregroundColor_(std::move(foregroundColor)), backgroundColor_(std::move(backgroundColor))
{
}

// The dark flag selects which appearance's picture the catalog looks up.
QUrl QVBadgeConfiguration::imageUrl(bool dark) const
{
    return imageResource_ ? AssetCatalog::existingImageUrl(*imageResource_, dark) : QUrl();
}

// A badge without this colour gives an empty name.
QString QVBadgeConfiguration::foregroundColorName() const
{
    return foregroundColor_ ? foregroundColor_->name() : QString();
}

QString QVBadgeConfiguration::backgroundColorName() const
{
    return backgroundColor_ ? backgroundColor_->name() : QString();
}

} // namespace app
