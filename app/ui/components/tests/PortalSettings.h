#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace app::testing {

/// The settings part of the desktop portal (`org.freedesktop.portal.Settings`) as a test's desktop
/// offers it: one colour scheme (0 no preference, 1 dark, 2 light), read and announced as it changes.
class PortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    using QObject::QObject;

    uint scheme = 0;

    /// Serves the portal on `bus` under its well-known name; false when the bus refuses.
    bool offerOn(QDBusConnection bus);
    /// Sets the colour scheme and announces it, as a desktop does when its user switches.
    void change(uint value);

public slots:
    QDBusVariant Read(const QString& group, const QString& key);

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

} // namespace app::testing
