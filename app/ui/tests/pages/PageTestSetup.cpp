/*
 * Entry point for the page tests. Qt Quick Test runs the QML tests named `pages` and calls
 * PageTestSetup's slots: `applicationAvailable` once the application exists, then
 * `qmlEngineAvailable` with the engine. The test desktop, window font, accessibility interfaces
 * and the PageTestServices singleton are therefore in place before any QML runs.
 */
#include "app/ui/AccessibleControl.h"
#include "app/ui/AccessibleProgressBar.h"
#include "app/ui/QVInstallerApp.h"
#include "app/ui/components/tests/TestDesktop.h"
#include "app/ui/tests/pages/PageTestServices.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

// The plugins are imported statically, so their QML modules resolve from the program itself.
Q_IMPORT_QML_PLUGIN(QVInstallerPlugin)
Q_IMPORT_QML_PLUGIN(QVInstaller_ComponentsPlugin)

namespace app::testing {

/// Gives every page test the steerable services, the test desktop and the application's own
/// accessibility interfaces before its QML runs.
class PageTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { desktop_ = std::make_unique<TestDesktop>(); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        QVInstallerApp::useWindowFont();
        AccessibleProgressBar::install();
        AccessibleControl::install();
        // A function-local static: made on the first call and shared by every later engine, so
        // tests start afresh through its `reset`, not by a new object.
        static PageTestServices services;
        engine->addImportPath(QStringLiteral("qrc:/"));
        // Relies on `applicationAvailable` having already made `desktop_`.
        engine->rootContext()->setContextProperty("testDesktop", desktop_.get());
        qmlRegisterSingletonInstance("PageTests", 1, 0, "PageTestServices", &services);
    }

private:
    std::unique_ptr<TestDesktop> desktop_;
};

} // namespace app::testing

QUICK_TEST_MAIN_WITH_SETUP(pages, app::testing::PageTestSetup)

#include "PageTestSetup.moc"
