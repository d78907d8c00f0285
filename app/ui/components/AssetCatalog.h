#pragma once

#include "app/ui/ImageResource.h"
#include "app/ui/components/DesktopAppearance.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The asset catalog as QML sees it: colours in the desktop's light or dark appearance and the
/// addresses of pictures, both by asset name. A missing asset gives a transparent colour or an empty
/// address, which draw nothing and report nothing. Texts are looked up with `qsTrId`; making this
/// object installs the bundle's translations for it.
class AssetCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    explicit AssetCatalog(QObject* parent = nullptr);

    /// Whether the desktop asks for dark colours.
    bool dark() const { return appearance_.dark(); }

    /// The colour named `name` in the given appearance; transparent when there is none. QML passes
    /// `dark` so that its bindings follow the appearance.
    Q_INVOKABLE QColor color(const QString& name, bool dark) const;
    /// The address of the picture named `name` in the given appearance (a picture without a dark
    /// variant serves both); empty when the bundle has none. QML passes `dark`, as for colours, where
    /// a picture has a dark variant.
    Q_INVOKABLE QUrl imageUrl(const QString& name, bool dark = false) const;

    /// The picture's address in the given appearance when the bundle holds it; empty otherwise.
    static QUrl existingImageUrl(const ImageResource& image, bool dark = false);

signals:
    void darkChanged();

private:
    static QUrl existing(const QUrl& url);

    DesktopAppearance appearance_;
};

} // namespace app
