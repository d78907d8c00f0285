/*
 * Decides whether the application's first window may close by filtering close events across the
 * whole application. While the confirmation is armed, a close is refused, the window is remembered
 * and showAlert is raised. closeAnyway then reports the close and closes that window past the
 * filter. Closes that follow the application's Quit event pass unfiltered.
 */
#include "app/ui/WindowManager.h"

#include "app/services/analytics/TrackingEvents.h"

#include <QCloseEvent>
#include <QGuiApplication>

namespace app {

WindowManager::WindowManager(QObject* parent) : QObject(parent)
{
}

void WindowManager::setShowAlert(bool showAlert)
{
    if (showAlert_ == showAlert)
        return;
    showAlert_ = showAlert;
    emit showAlertChanged();
}

bool WindowManager::windowShouldClose(QWindow* sender)
{
    if (shouldPresentAlertBeforeClosing_) {
        setShowAlert(true);
        window_ = sender;
        return false;
    }
    sendInstallerClosed();
    return true;
}

void WindowManager::becomeDelegateOfFirstWindow()
{
    const auto windows = QGuiApplication::topLevelWindows();
    if (windows.isEmpty())
        return;
    delegating_ = windows.first();
    // Watches the whole application: quitting closes every window first, and that close is the
    // application's, not the user's.
    QGuiApplication::instance()->installEventFilter(this);
}

void WindowManager::closeAnyway()
{
    sendInstallerClosed();
    if (!window_)
        return;
    // Set around close() so that the filter lets this close through instead of refusing it again.
    closingDirectly_ = true;
    window_->close();
    closingDirectly_ = false;
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QGuiApplication::instance())
        terminating_ = true;
    if (event->type() != QEvent::Close || watched != delegating_ || closingDirectly_ || terminating_)
        return false;
    if (windowShouldClose(delegating_))
        return false;
    // The event is ignored and consumed, so the window stays open.
    event->ignore();
    return true;
}

void WindowManager::sendInstallerClosed()
{
    using TrackingEvents::InstallerClosedEvent;
    if (const auto& tracker = segmentTracker())
        tracker->track(InstallerClosedEvent{InstallerClosedEvent::Properties{TrackingEvents::Source::exitButton}});
}

} // namespace app
