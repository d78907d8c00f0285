#pragma once

#include "app/ui/components/tests/PortalSettings.h"

#include <QColor>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QQuickItem;

namespace app::testing {

/// What the QML tests ask of the desktop around them: Qt's palette, the desktop's colour-scheme
/// setting (a stand-in of the desktop portal on the session bus, which the test runs on a private
/// one), screenshots in `QV_SCREENSHOT_DIR`, the contrast of what the window draws, and what a
/// screen reader hears of it. QML reaches it as the context property `testDesktop`.
class TestDesktop : public QObject {
    Q_OBJECT
    /// The colour scheme that the application's own session bus connection has last heard the
    /// portal announce: once it is the one set, the application has heard it too.
    Q_PROPERTY(int announcedScheme READ announcedScheme NOTIFY announcedSchemeChanged)

public:
    /// Needs the application object; remembers its palette as the light one.
    explicit TestDesktop(QObject* parent = nullptr);

    /// Sets the application palette as a light or dark desktop theme would.
    Q_INVOKABLE void preferDark(bool dark);
    /// Sets the desktop's colour scheme (0 no preference, 1 dark, 2 light) and announces it;
    /// false when there is no session bus to offer the portal on.
    Q_INVOKABLE bool setDesktopScheme(int scheme);
    int announcedScheme() const { return announcedScheme_; }

    /// The appearances every screenshot is taken in, each `{name, scheme, paletteDark, dark}`:
    /// light and dark with the desktop stating no preference, then the desktop's setting against
    /// the palette both ways. In this order each one changes what the window shows.
    Q_INVOKABLE QVariantList appearances() const;
    /// Sets the palette and the desktop's setting of that appearance.
    Q_INVOKABLE bool showAppearance(const QVariantMap& appearance);

    /// Saves `item` as its window draws it now, as `<name>.png`; false when that fails.
    Q_INVOKABLE bool saveScreenshot(QQuickItem* item, const QString& name) const;
    /// The texts under `root` that its window draws now with less than `minimum` contrast.
    Q_INVOKABLE QStringList lowContrastTexts(QQuickItem* root, double minimum) const;
    /// The highest contrast that a pixel of `item`, as its window draws it now, has against `against`.
    Q_INVOKABLE double strongestContrast(QQuickItem* item, const QColor& against) const;
    /// Whether the window draws `a` and `b` now pixel for pixel alike.
    Q_INVOKABLE bool drawnAlike(QQuickItem* a, QQuickItem* b) const;
    /// The colour the window draws now at the point (x, y) of `item`.
    Q_INVOKABLE QColor drawnColor(QQuickItem* item, qreal x, qreal y) const;
    Q_INVOKABLE double contrast(const QColor& a, const QColor& b) const;
    /// The texts under `root` that its window shows now and a screen reader does not hear.
    Q_INVOKABLE QStringList unheardTexts(QQuickItem* root) const;

signals:
    void announcedSchemeChanged();

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    QPalette light_;
    PortalSettings portal_;
    bool portalOffered_ = false;
    int announcedScheme_ = 0;
};

} // namespace app::testing
