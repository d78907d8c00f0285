#include "app/ui/QVInstallerApp.h"
#include "app/ui/tests/pages/PageTestServices.h"

#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(QVInstallerPlugin)
Q_IMPORT_QML_PLUGIN(QVInstaller_ComponentsPlugin)

namespace app::testing {

/// Gives every page test the steerable services before its QML runs.
class PageTestSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        QVInstallerApp::useWindowFont();
        static PageTestServices services;
        engine->addImportPath(QStringLiteral("qrc:/"));
        qmlRegisterSingletonInstance("PageTests", 1, 0, "PageTestServices", &services);
    }
};

} // namespace app::testing

QUICK_TEST_MAIN_WITH_SETUP(pages, app::testing::PageTestSetup)

#include "PageTestSetup.moc"
