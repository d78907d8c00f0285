/*
 * Lets QML tests set the desktop around them and inspect what the window draws. The constructor
 * keeps the application's palette as the light one and offers a PortalSettings on a second
 * session-bus connection. It also subscribes the application's shared connection to that portal's
 * SettingChanged, so announcedScheme moves only once a signal has crossed the bus. showAppearance
 * chains preferDark and setDesktopScheme. The drawing queries each grab the item's window afresh
 * and pass the image to the contrast and cropping helpers.
 */
#include "app/ui/components/tests/TestDesktop.h"

#include "app/ui/components/tests/Audibility.h"
#include "app/ui/components/tests/Contrast.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace app::testing {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Grabs the whole window, not just the item. A null item or one without a window gives a null
// image, and each caller below checks for that before using it.
QImage drawn(const QQuickItem* item)
{
    return item != nullptr && item->window() != nullptr ? item->window()->grabWindow() : QImage();
}

} // namespace

TestDesktop::TestDesktop(QObject* parent) : QObject(parent), light_(QGuiApplication::palette())
{
    // The portal has a connection of its own, as a desktop's portal is another process; the
    // application listens on the session bus connection it shares with everything in this process.
    const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "test-desktop-portal");
    // portalOffered_ stays false when the private connection fails or the bus refuses the object
    // or the name; setDesktopScheme then returns false without changing anything.
    portalOffered_ = bus.isConnected() && portal_.offerOn(bus);
    // Matches the portal's service name, path and interface, so settingChanged runs only for
    // signals that really travelled over the bus.
    QDBusConnection::sessionBus().connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                                          SLOT(settingChanged(QDBusMessage)));
}

void TestDesktop::preferDark(bool dark)
{
    // Light restores exactly the palette remembered at construction.
    if (!dark) {
        QGuiApplication::setPalette(light_);
        return;
    }
    // Dark starts from the light palette and overrides only the window, base and text roles, so
    // other roles such as Button keep their light colours.
    QPalette palette = light_;
    palette.setColor(QPalette::Window, QColor("#1C1C1E"));
    palette.setColor(QPalette::WindowText, QColor("#F2F2F7"));
    palette.setColor(QPalette::Base, QColor("#2C2C2E"));
    palette.setColor(QPalette::Text, QColor("#F2F2F7"));
    palette.setColor(QPalette::ButtonText, QColor("#F2F2F7"));
    QGuiApplication::setPalette(palette);
}

bool TestDesktop::setDesktopScheme(int scheme)
{
    if (!portalOffered_)
        return false;
    portal_.change(static_cast<uint>(scheme));
    return true;
}

void TestDesktop::settingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // The signal carries group, key and value. Any other argument count is ignored, and the
    // value's inner variant holds the uint scheme.
    if (arguments.size() != 3)
        return;
    announcedScheme_ = static_cast<int>(arguments[2].value<QDBusVariant>().variant().toUInt());
    emit announcedSchemeChanged();
}

QVariantList TestDesktop::appearances() const
{
    // dark follows the desktop's scheme when it states one, and the palette otherwise:
    // desktop-light-palette-dark has scheme 2 and a dark palette, yet dark is false.
    const auto appearance = [](const char* name, int scheme, bool paletteDark, bool dark) {
        return QVariantMap{{"name", name}, {"scheme", scheme}, {"paletteDark", paletteDark}, {"dark", dark}};
    };
    return {appearance("light", 0, false, false), appearance("dark", 0, true, true),
            appearance("desktop-light-palette-dark", 2, true, false),
            appearance("desktop-dark-palette-light", 1, false, true)};
}

bool TestDesktop::showAppearance(const QVariantMap& appearance)
{
    // The palette is set first and the portal second; the result reports only whether the portal
    // could be told.
    preferDark(appearance.value("paletteDark").toBool());
    return setDesktopScheme(appearance.value("scheme").toInt());
}

bool TestDesktop::saveScreenshot(QQuickItem* item, const QString& name) const
{
    // Falls back to the system temporary folder when the variable is unset; mkpath creates any
    // missing folders.
    const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    const QImage image = drawn(item);
    // drawnArea crops the window grab to the item. A null grab or a failed save gives false.
    return !image.isNull() && image.copy(drawnArea(item, image)).save(QDir(folder).filePath(name + ".png"));
}

QStringList TestDesktop::lowContrastTexts(QQuickItem* root, double minimum) const
{
    const QImage image = drawn(root);
    if (image.isNull())
        return {QStringLiteral("the window could not be drawn")};
    return testing::lowContrastTexts(root, image, minimum);
}

double TestDesktop::strongestContrast(QQuickItem* item, const QColor& against) const
{
    const QImage image = drawn(item);
    // Without a drawn image it returns 1.0, so a test asking for more contrast than that fails.
    return image.isNull() ? 1.0 : testing::strongestContrast(image, drawnArea(item, image), against);
}

bool TestDesktop::drawnAlike(QQuickItem* a, QQuickItem* b) const
{
    const QImage image = drawn(a);
    // Only a's window is grabbed, so both items must share it. Both areas are cut from that one
    // image and compared pixel for pixel, so areas of different sizes never match.
    return !image.isNull() && a->window() == b->window() && image.copy(drawnArea(a, image)) == image.copy(drawnArea(b, image));
}

QColor TestDesktop::drawnColor(QQuickItem* item, qreal x, qreal y) const
{
    const QImage image = drawn(item);
    if (image.isNull())
        return {};
    // The grab is in device pixels, so the scene point is scaled by the pixel ratio. At ratio 2,
    // an item at scene (20,30) read at (5,5) gives scene (25,35) and pixel (50,70).
    const QPointF point = item->mapToScene(QPointF(x, y)) * item->window()->effectiveDevicePixelRatio();
    return image.pixelColor(point.toPoint());
}

double TestDesktop::contrast(const QColor& a, const QColor& b) const
{
    return contrastRatio(a, b);
}

QStringList TestDesktop::unheardTexts(QQuickItem* root) const
{
    return testing::unheardTexts(root);
}

} // namespace app::testing
