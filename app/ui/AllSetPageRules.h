#pragma once

#include "app/services/models/AllSetModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace app {

/// What the all-set page decides from its model's configuration, and the event it sends when shown.
class AllSetPageRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    /// Whether the page shows the close-only configuration, whose button is the secondary one.
    Q_INVOKABLE static bool isCloseOnly(const app::AllSetModel* model);
    /// Whether closing the window must ask first: a Firefox configuration, finished in the browser.
    Q_INVOKABLE static bool asksBeforeClosing(const app::AllSetModel* model);
    /// Sends "Installation Completed" through the shared tracker.
    Q_INVOKABLE static void sendInstallationCompleted();
};

} // namespace app
