#include "app/ui/QVInstallerApp.h"

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(QVInstallerPlugin)
Q_IMPORT_QML_PLUGIN(QVInstaller_ComponentsPlugin)

int main(int argc, char* argv[])
{
    return app::QVInstallerApp::main(argc, argv);
}
