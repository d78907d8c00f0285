#include "app/ui/FirstFrame.h"

namespace app {

FirstFrame::FirstFrame(QObject* parent) : QObject(parent)
{
}

void FirstFrame::setWindow(QQuickWindow* window)
{
    if (window_ == window)
        return;
    disconnect(swapped_);
    window_ = window;
    emit windowChanged();
    // A threaded render loop swaps frames on its own thread: the news comes here through the queue.
    if (window_ && !shown_)
        swapped_ = connect(window_, &QQuickWindow::frameSwapped, this, &FirstFrame::markShown, Qt::QueuedConnection);
}

void FirstFrame::markShown()
{
    if (shown_)
        return;
    shown_ = true;
    disconnect(swapped_);
    emit shownChanged();
}

} // namespace app
