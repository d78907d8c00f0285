#include "app/services/SharedApplication.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace app {

void SharedApplication::terminate(QObject*)
{
    // Queued, so a request made before the event loop runs is not lost.
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace app
