/*
 * Serves the settings part of a desktop portal over D-Bus. offerOn exports this object and claims
 * the portal's name. change stores a colour scheme and emits SettingChanged. Read answers only the
 * appearance group's colour-scheme key, with the stored value.
 */
#include "app/ui/components/tests/PortalSettings.h"

namespace app::testing {

namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

} // namespace

bool PortalSettings::offerOn(QDBusConnection bus)
{
    // The object is registered before the name, and && skips claiming the name when registration
    // fails.
    return bus.registerObject("/org/freedesktop/portal/desktop", this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && bus.registerService("org.freedesktop.portal.Desktop");
}

void PortalSettings::change(uint value)
{
    scheme = value;
    emit SettingChanged(appearanceGroup, colorSchemeKey, QDBusVariant(value));
}

QDBusVariant PortalSettings::Read(const QString& group, const QString& key)
{
    // Any other group or key gets an empty string wrapped in a variant.
    if (group != appearanceGroup || key != colorSchemeKey)
        return QDBusVariant(QString());
    // The portal wraps the value in a second variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
}

} // namespace app::testing
