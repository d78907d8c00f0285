#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <optional>

namespace app {

/// Whether the desktop asks for dark colours. The desktop portal's colour scheme
/// (`org.freedesktop.appearance` `color-scheme`) decides when it states a preference, and is
/// followed as it changes; without a portal or a preference, a dark application palette (as a
/// platform theme sets it from a dark desktop theme) means dark.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    explicit DesktopAppearance(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool dark() const { return dark_; }

signals:
    void darkChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    void takeScheme(const QVariant& value);
    void update();

    std::optional<bool> preference_;
    bool dark_ = false;
};

} // namespace app
