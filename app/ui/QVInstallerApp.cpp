#include "app/ui/QVInstallerApp.h"

#include "app/services/AppRegistrations.h"
#include "app/services/BundleInfo.h"
#include "app/services/PlatformNames.h"
#include "app/ui/AccessibleControl.h"
#include "app/ui/AccessibleProgressBar.h"
#include "app/ui/AppDelegate.h"
#include "app/ui/NoDisplayGuard.h"
#include "app/ui/ResourceBundle.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QVulkanInstance>

#include <cstdio>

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

/// A scene graph told to draw through Vulkan (`QSG_RHI_BACKEND=vulkan`) where no Vulkan instance can be
/// made ends the process at its first frame: it draws through its default instead, and says so.
void useAUsableGraphicsApi()
{
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::Vulkan)
        return;
    QVulkanInstance probe;
    if (probe.create())
        return;
    std::fputs("QVInstallerApp: Vulkan cannot be used here; drawing with OpenGL instead.\n", stderr);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

} // namespace

void QVInstallerApp::useWindowFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(defaultFontPixelSize);
    QGuiApplication::setFont(font);
}

int QVInstallerApp::main(int argc, char* argv[])
{
    namePlatformFacilities();
    // `-Key value` pairs of the command line override the user defaults for this run.
    platform::UserDefaults::setArguments(argc, argv);
    registerAppServices();
    const auto application = makeApplication(argc, argv);
    useAUsableGraphicsApi();
    const auto title = QString::fromStdString(displayName(platform::Bundle::main()));
    QGuiApplication::setApplicationDisplayName(title);
    useWindowFont();
    ResourceBundle::forCode()->installTranslations();

    AppDelegate delegate;
    QGuiApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    QObject::connect(application.get(), &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);

    // Before the QML makes its first control: screen readers hear the controls through these.
    AccessibleControl::install();
    AccessibleProgressBar::install();
    QQmlApplicationEngine engine;
    // The modules' QML files live in the program's resources, under their URIs.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{"title", title}});
    engine.load(QUrl(QStringLiteral("qrc:/QVInstaller/Main.qml")));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (window == nullptr)
        return 1;
    // On X11 the window's identifier is its role (WM_WINDOW_ROLE), which Qt sets from this property
    // when it creates the window, that is when it first shows it.
    window->setProperty("_q_xcb_wm_window_role", window->objectName().toUtf8());
    // Launching has finished once the window shows its first frame; the analytics client is made
    // then, well before start-up detection sends the first event.
    QObject::connect(window, &QQuickWindow::frameSwapped, &delegate, &AppDelegate::applicationDidFinishLaunching,
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->show();
    return QGuiApplication::exec();
}

} // namespace app
