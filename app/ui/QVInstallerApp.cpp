#include "app/ui/QVInstallerApp.h"

#include "app/services/AppRegistrations.h"
#include "app/services/BundleInfo.h"
#include "app/ui/AppDelegate.h"
#include "app/ui/NoDisplayGuard.h"
#include "app/ui/ResourceBundle.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <memory>

namespace app {

namespace {

/// Pages set their lengths in points; one point is one device-independent pixel here.
constexpr int defaultFontPixelSize = 14;

std::unique_ptr<QGuiApplication> makeApplication(int& argc, char* argv[])
{
    NoDisplayGuard guard;
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int QVInstallerApp::main(int argc, char* argv[])
{
    // `-Key value` pairs of the command line override the user defaults for this run.
    platform::UserDefaults::setArguments(argc, argv);
    registerAppServices();
    const auto application = makeApplication(argc, argv);
    const auto title = QString::fromStdString(displayName(platform::Bundle::main()));
    QGuiApplication::setApplicationDisplayName(title);
    QFont font = QGuiApplication::font();
    font.setPixelSize(defaultFontPixelSize);
    QGuiApplication::setFont(font);
    ResourceBundle::forCode()->installTranslations();

    AppDelegate delegate;
    QGuiApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    QObject::connect(application.get(), &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{"title", title}});
    engine.load(QUrl(QStringLiteral("qrc:/QVInstaller/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    delegate.applicationDidFinishLaunching();
    return QGuiApplication::exec();
}

} // namespace app
