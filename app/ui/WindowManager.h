#pragma once

#include "app/services/AppServiceKeys.h"
#include "app/services/analytics/SegmentTrackerProtocol.h"
#include "platform/di/Injected.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The delegate of the application's window: decides whether the window may close when the user
/// asks. It lets it close and reports "Installer Closed", unless the all-set page has armed the close
/// confirmation, in which case it keeps the window open and raises `showAlert`.
class WindowManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showAlert READ showAlert WRITE setShowAlert NOTIFY showAlertChanged)
    Q_PROPERTY(bool shouldPresentAlertBeforeClosing READ shouldPresentAlertBeforeClosing WRITE
                   setShouldPresentAlertBeforeClosing)
    Q_PROPERTY(QWindow* window READ window)
public:
    explicit WindowManager(QObject* parent = nullptr);

    const std::shared_ptr<SegmentTrackerProtocol>& segmentTracker() const { return segmentTracker_.get(); }

    bool showAlert() const { return showAlert_; }
    void setShowAlert(bool showAlert);
    bool shouldPresentAlertBeforeClosing() const { return shouldPresentAlertBeforeClosing_; }
    void setShouldPresentAlertBeforeClosing(bool value) { shouldPresentAlertBeforeClosing_ = value; }
    /// The window whose close was refused last; none before that.
    QWindow* window() const { return window_; }

    /// Whether `sender` may close now that the user asked to close it.
    bool windowShouldClose(QWindow* sender);

    /// Becomes the delegate of the application's first window; nothing when there is none. The
    /// application's own termination closes the window without asking.
    Q_INVOKABLE void becomeDelegateOfFirstWindow();
    /// Sends "Installer Closed" and closes the window whose close was refused, without asking again;
    /// only sends the event when no close was refused.
    Q_INVOKABLE void closeAnyway();

signals:
    void showAlertChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sendInstallerClosed();

    platform::di::Injected<SegmentTrackerProtocol> segmentTracker_{keys::segmentTracker};
    bool showAlert_ = false;
    bool shouldPresentAlertBeforeClosing_ = false;
    QPointer<QWindow> window_;
    QPointer<QWindow> delegating_;
    bool closingDirectly_ = false;
    bool terminating_ = false;
};

} // namespace app
