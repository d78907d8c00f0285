#include "app/ui/components/AssetCatalog.h"

#include "app/ui/ColorResource.h"
#include "app/ui/ResourceBundle.h"

#include <QFile>

namespace app {

AssetCatalog::AssetCatalog(QObject* parent) : QObject(parent)
{
    ResourceBundle::forCode()->installTranslations();
    connect(&appearance_, &DesktopAppearance::darkChanged, this, &AssetCatalog::darkChanged);
}

QColor AssetCatalog::color(const QString& name, bool dark) const
{
    const QColor value =
        ColorResource(name, ResourceBundle::forCode()).color(dark ? ResourceBundle::Appearance::dark : ResourceBundle::Appearance::light);
    return value.isValid() ? value : QColor(Qt::transparent);
}

QUrl AssetCatalog::imageUrl(const QString& name) const
{
    return existingImageUrl(ImageResource(name, ResourceBundle::forCode()));
}

QUrl AssetCatalog::existingImageUrl(const ImageResource& image)
{
    if (image.name().isEmpty())
        return {};
    const QUrl url = image.url();
    return QFile::exists(":" + url.path()) ? url : QUrl();
}

} // namespace app
