#include "app/services/concurrency/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace app {

void runOnMainThread(const std::function<void()>& job)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        job();
        return;
    }
    QMetaObject::invokeMethod(application, job, Qt::BlockingQueuedConnection);
}

} // namespace app
