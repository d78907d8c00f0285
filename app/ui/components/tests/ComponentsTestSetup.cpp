#include "app/ui/ResourceBundle.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(QVInstaller_ComponentsPlugin)

namespace {

// What the QML tests ask of the desktop around them: its colour preference, and a folder for
// screenshots (`QV_SCREENSHOT_DIR`).
class TestDesktop : public QObject {
    Q_OBJECT

public:
    /// Sets the application palette as a light or dark desktop theme would.
    Q_INVOKABLE void preferDark(bool dark)
    {
        if (!dark) {
            QGuiApplication::setPalette(light_);
            return;
        }
        QPalette palette = light_;
        palette.setColor(QPalette::Window, QColor("#1C1C1E"));
        palette.setColor(QPalette::WindowText, QColor("#F2F2F7"));
        palette.setColor(QPalette::Base, QColor("#2C2C2E"));
        palette.setColor(QPalette::Text, QColor("#F2F2F7"));
        QGuiApplication::setPalette(palette);
    }

    /// Where the screenshot named `name` goes.
    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(folder);
        return QDir(folder).filePath(name + ".png");
    }

    void remember() { light_ = QGuiApplication::palette(); }

private:
    QPalette light_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        app::ResourceBundle::forCode()->installTranslations();
        desktop_.remember();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath("qrc:/");
        engine->rootContext()->setContextProperty("testDesktop", &desktop_);
    }

private:
    TestDesktop desktop_;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(qvappcomponents, Setup)

#include "ComponentsTestSetup.moc"
