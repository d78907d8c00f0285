#pragma once

#include "app/services/models/InstallationState.h"
#include "app/services/models/MainWindowModel.h"
#include "app/ui/WindowManager.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

/// Which page the main window shows for an installation state, and what that page is given.
class PageSwitch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static QUrl pageUrl(InstallationState state);

    Q_INVOKABLE QUrl pageUrl(int state) const { return pageUrl(static_cast<InstallationState>(state)); }
    /// The page's model (and, for the all-set page, the window manager).
    Q_INVOKABLE QVariantMap pageProperties(int state, app::MainWindowModel* model, app::WindowManager* windowManager) const;
};

} // namespace app
