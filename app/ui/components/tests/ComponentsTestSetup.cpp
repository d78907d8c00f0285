/*
 * Entry point for the QML component tests. It imports the components plugin, installs translations
 * once the application exists, and hands every test engine the same TestDesktop as the context
 * property testDesktop.
 */
#include "app/ui/ResourceBundle.h"
#include "app/ui/components/tests/TestDesktop.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(QVInstaller_ComponentsPlugin)

namespace {

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        // Translations are installed before any engine exists, so QML texts load already
        // localised.
        app::ResourceBundle::forCode()->installTranslations();
        desktop_ = std::make_unique<app::testing::TestDesktop>();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath("qrc:/");
        engine->rootContext()->setContextProperty("testDesktop", desktop_.get());
    }

private:
    // Kept for the whole run, since each engine's context holds only a raw pointer to it.
    std::unique_ptr<app::testing::TestDesktop> desktop_;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(qvappcomponents, Setup)

#include "ComponentsTestSetup.moc"
