/*
 * Coalesces the window's setup and state notifications into one queued page switch, which starts
 * the installing page's run once setup has finished and the state is installation.
 */
#include "QueuedPageSwitch.h"

#include <utility>

namespace app::testing {

QueuedPageSwitch::QueuedPageSwitch(MainWindowModel& window) : window_(window)
{
    connect(&window, &MainWindowModel::setupFinishedChanged, this, &QueuedPageSwitch::showPageLater);
    connect(&window, &MainWindowModel::installationStateChanged, this, &QueuedPageSwitch::showPageLater);
}

void QueuedPageSwitch::showPageLater()
{
    // Only the first notification before the loop turns queues a call; later ones return here.
    if (std::exchange(queued_, true))
        return;
    QMetaObject::invokeMethod(this, [this] {
        queued_ = false;
        showPage();
    }, Qt::QueuedConnection);
}

void QueuedPageSwitch::showPage()
{
    if (window_.setupFinished() && window_.installationState() == InstallationState::installation)
        window_.installingPageModel()->startInstallation();
}

} // namespace app::testing
