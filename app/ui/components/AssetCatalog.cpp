/*
 * Answers QML's colour and picture lookups from the code's resource bundle, turning a missing
 * asset into a transparent colour or an empty URL. It forwards the desktop appearance's dark
 * changes and installs the bundle's translations when it is made.
 */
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
    // An invalid colour becomes transparent, so bindings still get a colour that draws nothing.
    return value.isValid() ? value : QColor(Qt::transparent);
}

QUrl AssetCatalog::imageUrl(const QString& name, bool dark) const
{
    if (name.isEmpty())
        return {};
    return existing(ResourceBundle::forCode()->imageUrl(name, dark ? ResourceBundle::Appearance::dark
                                                                   : ResourceBundle::Appearance::light));
}

QUrl AssetCatalog::existingImageUrl(const ImageResource& image, bool dark)
{
    if (image.name().isEmpty())
        return {};
    return existing(image.bundle()->imageUrl(image.name(), dark ? ResourceBundle::Appearance::dark
                                                                 : ResourceBundle::Appearance::light));
}

QUrl AssetCatalog::existing(const QUrl& url)
{
    // The qrc: URL's path with a colon in front is the resource path, e.g.
    // qrc:/qv-bundle-1/images/logo.svg is checked as :/qv-bundle-1/images/logo.svg. The bundle
    // falls back to the plain image's address without checking that it exists, so this check is
    // what turns an absent image into an empty URL.
    return QFile::exists(":" + url.path()) ? url : QUrl();
}

} // namespace app
