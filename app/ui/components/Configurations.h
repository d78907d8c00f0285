#pragma once

#include "app/ui/components/ConfirmationDialogConfiguration.h"
#include "app/ui/components/InstallationItemConfiguration.h"
#include "app/ui/components/QVBadgeConfiguration.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace app {

/// Builds the components' configurations from QML, where value types cannot be constructed
/// directly; assets are named as in the catalog and texts by their keys.
class Configurations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE app::QVBadgeConfiguration badge(const QString& imageName, const QString& labelKey,
                                                const QString& foregroundColorName,
                                                const QString& backgroundColorName) const;
    /// `badge` is a badge configuration, or anything else for none.
    Q_INVOKABLE app::InstallationItemConfiguration installationItem(const QString& imageName, const QString& titleKey,
                                                                    const QString& descriptionKey,
                                                                    const QVariant& badge = {}) const;
    Q_INVOKABLE app::ConfirmationDialogConfiguration closeConfirmation(const QJSValue& closeAction) const;
    Q_INVOKABLE app::ConfirmationDialogConfiguration continueInstallation(const QString& message,
                                                                         const QJSValue& continueAction) const;
};

} // namespace app
