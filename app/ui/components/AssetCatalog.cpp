#include "app/ui/components/AssetCatalog.h"

#include "app/ui/ColorResource.h"
#include "app/ui/ResourceBundle.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>

namespace app {

AssetCatalog::AssetCatalog(QObject* parent) : QObject(parent)
{
    ResourceBundle::forCode()->installTranslations();
    if (qGuiApp != nullptr)
        qGuiApp->installEventFilter(this);
    readAppearance();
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

bool AssetCatalog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        readAppearance();
    return QObject::eventFilter(watched, event);
}

void AssetCatalog::readAppearance()
{
    const bool dark = qGuiApp != nullptr && QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    if (dark == dark_)
        return;
    dark_ = dark;
    emit darkChanged();
}

} // namespace app
