// The baseline of the start-up benchmark: the smallest Qt Quick program that shows a window of the
// installer's size.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { visible: true; width: 720; height: 536; color: \"white\" }");
    return engine.rootObjects().isEmpty() ? 1 : QGuiApplication::exec();
}
