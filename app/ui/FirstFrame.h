#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace app {

/// Tells QML when a window has shown its first frame, so that work its first picture does not need
/// can wait until the user sees the window.
class FirstFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit FirstFrame(QObject* parent = nullptr);

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    /// Whether the window has shown a frame; it stays true once it is.
    bool shown() const { return shown_; }

signals:
    void windowChanged();
    void shownChanged();

private:
    void markShown();

    QPointer<QQuickWindow> window_;
    QMetaObject::Connection swapped_;
    bool shown_ = false;
};

} // namespace app
