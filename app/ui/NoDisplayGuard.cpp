/*
 * Swaps in a Qt message handler that turns a fatal message into a short stderr note and an
 * immediate exit, passing every other message on to the handler it replaced.
 */
#include "app/ui/NoDisplayGuard.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    // std::_Exit runs no exit handlers or destructors and need not flush streams, so stderr is
    // flushed by hand just before it.
    std::fputs("QVInstallerApp could not open a window: no display could be reached.\n"
               "Start it from a desktop session, or set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland).\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(NoDisplayGuard::noDisplayStatus);
}

} // namespace

NoDisplayGuard::NoDisplayGuard() : previous_(qInstallMessageHandler(handleMessage))
{
    // The handler is a plain function, so the replaced handler is kept in a file-level variable
    // that the handler can read.
    previousHandler = previous_;
}

NoDisplayGuard::~NoDisplayGuard()
{
    qInstallMessageHandler(previous_);
    previousHandler = nullptr;
}

} // namespace app
