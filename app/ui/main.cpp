/*
 * Turns on the hardened runtime before anything else, then hands over to the application's main.
 * If enabling throws, the reason goes to standard error and the process exits with 1 without
 * starting the application.
 */
#include "app/ui/QVInstallerApp.h"

#include "platform/xpc/HardenedRuntime.h"

#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <exception>

Q_IMPORT_QML_PLUGIN(QVInstallerPlugin)
Q_IMPORT_QML_PLUGIN(QVInstaller_ComponentsPlugin)

int main(int argc, char* argv[])
{
    try {
        platform::xpc::enableHardenedRuntime();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "QVInstallerApp: %s\n", error.what());
        return 1;
    }
    return app::QVInstallerApp::main(argc, argv);
}
