/*
 * Decides whether the interface should be dark. A colour-scheme preference read from the desktop
 * portal over D-Bus wins; without one, a window colour with lightness below 128 in the application
 * palette means dark. The constructor filters application events for palette changes, subscribes
 * to the portal's SettingChanged signal and starts an asynchronous Read. Every source ends in
 * update, which stores the result in dark_ and emits darkChanged only when the value actually
 * flips.
 */
#include "app/ui/components/DesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace app {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in as many variants as it likes.
QVariant unwrapped(QVariant value)
{
    // Loops because the nesting depth is not fixed. For example, a QDBusVariant holding a
    // QDBusVariant holding uint 1 unwraps to 1.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(const QDBusConnection& bus, QObject* parent) : QObject(parent)
{
    if (qGuiApp != nullptr)
        qGuiApp->installEventFilter(this);
    // Runs before any bus work, so dark_ already follows the palette when the constructor returns,
    // even when the bus is absent or the portal never answers.
    update();
    if (!bus.isConnected())
        return;

    QDBusConnection(bus).connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                                 SLOT(settingChanged(QDBusMessage)));
    // Asked without waiting: a desktop without a portal must not hold the window up.
    auto read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
    read << appearanceGroup << colorSchemeKey;
    // The watcher is parented to this and deleted once it finishes. An error reply, as when no
    // portal is running, leaves preference_ empty.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError())
            takeScheme(reply.argumentAt(0));
        call->deleteLater();
    });
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::settingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // SettingChanged carries group, key and value. Any other setting, or a message of another
    // shape, is ignored.
    if (arguments.size() == 3 && arguments[0].toString() == appearanceGroup && arguments[1].toString() == colorSchemeKey)
        takeScheme(arguments[2]);
}

void DesktopAppearance::takeScheme(const QVariant& value)
{
    // 1: prefer dark, 2: prefer light, anything else: no preference.
    bool ok = false;
    const uint scheme = unwrapped(value).toUInt(&ok);
    // Examples: 1 gives true (dark), 2 gives false, and 0 or a value that is not a number gives
    // nullopt, which hands the decision back to the palette.
    preference_ = !ok || (scheme != 1 && scheme != 2) ? std::nullopt : std::optional<bool>(scheme == 1);
    update();
}

void DesktopAppearance::update()
{
    // Lightness is on a 0–255 scale. Without a QGuiApplication the palette never counts as dark.
    const bool paletteDark =
        qGuiApp != nullptr && QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    const bool dark = preference_.value_or(paletteDark);
    // Returning early keeps darkChanged silent when a new source agrees with the current value.
    if (dark == dark_)
        return;
    dark_ = dark;
    emit darkChanged();
}

} // namespace app
