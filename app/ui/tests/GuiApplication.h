#pragma once

#include <QGuiApplication>

namespace app::testing {

/// The process's Qt application object on the offscreen platform, made on first use. It is never
/// destroyed: after an event loop has run, destroying it among the exit handlers crashes in Qt.
inline QGuiApplication& guiApplication()
{
    static int argc = 1;
    static char name[] = "qvappui_tests";
    static char* argv[] = {name, nullptr};
    static auto* application = new QGuiApplication(argc, argv);
    return *application;
}

} // namespace app::testing
