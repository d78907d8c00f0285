#pragma once

#include "app/ui/ColorResource.h"
#include "app/ui/ImageResource.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

/// What a badge shows: its icon, its label and its two colours. A default-made configuration names
/// no assets and draws an empty capsule.
class QVBadgeConfiguration {
    Q_GADGET
    QML_VALUE_TYPE(badgeConfiguration)
    Q_PROPERTY(QString labelKey READ labelKey CONSTANT)
    Q_PROPERTY(QString foregroundColor READ foregroundColorName CONSTANT)
    Q_PROPERTY(QString backgroundColor READ backgroundColorName CONSTANT)

public:
    QVBadgeConfiguration() = default;
    QVBadgeConfiguration(ImageResource imageResource, QString labelKey, ColorResource foregroundColor,
                         ColorResource backgroundColor);

    const std::optional<ImageResource>& imageResource() const { return imageResource_; }
    const QString& labelKey() const { return labelKey_; }
    const std::optional<ColorResource>& foregroundColor() const { return foregroundColor_; }
    const std::optional<ColorResource>& backgroundColor() const { return backgroundColor_; }

    /// The icon's address in the given appearance, empty when the bundle has no such picture. QML
    /// passes `AssetCatalog.dark`, so that the icon follows the appearance.
    Q_INVOKABLE QUrl imageUrl(bool dark) const;
    QString foregroundColorName() const;
    QString backgroundColorName() const;

    friend bool operator==(const QVBadgeConfiguration&, const QVBadgeConfiguration&) = default;

private:
    std::optional<ImageResource> imageResource_;
    QString labelKey_;
    std::optional<ColorResource> foregroundColor_;
    std::optional<ColorResource> backgroundColor_;
};

} // namespace app
