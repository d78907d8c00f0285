#pragma once

#include "app/ui/ImageResource.h"
#include "app/ui/components/QVBadgeConfiguration.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

/// What one installation item card shows: the browser's icon, its name, a one-line description and
/// an optional badge beside the name.
class InstallationItemConfiguration {
    Q_GADGET
    QML_VALUE_TYPE(installationItemConfiguration)
    Q_PROPERTY(QUrl imageUrl READ imageUrl CONSTANT)
    Q_PROPERTY(QString titleKey MEMBER titleKey)
    Q_PROPERTY(QString descriptionKey MEMBER descriptionKey)
    Q_PROPERTY(bool hasBadge READ hasBadge CONSTANT)
    Q_PROPERTY(app::QVBadgeConfiguration badgeConfiguration READ badge CONSTANT)

public:
    InstallationItemConfiguration() = default;
    InstallationItemConfiguration(ImageResource image, QString title, QString description,
                                  std::optional<QVBadgeConfiguration> badge = std::nullopt)
        : imageResource(std::move(image)), titleKey(std::move(title)), descriptionKey(std::move(description)),
          badgeConfiguration(std::move(badge))
    {
    }

    std::optional<ImageResource> imageResource;
    QString titleKey;
    QString descriptionKey;
    std::optional<QVBadgeConfiguration> badgeConfiguration;

    /// The icon's address, empty when the bundle has no such picture.
    QUrl imageUrl() const;
    bool hasBadge() const { return badgeConfiguration.has_value(); }
    /// The badge; an empty one when there is none.
    QVBadgeConfiguration badge() const { return badgeConfiguration.value_or(QVBadgeConfiguration()); }

    friend bool operator==(const InstallationItemConfiguration&, const InstallationItemConfiguration&) = default;
};

} // namespace app
