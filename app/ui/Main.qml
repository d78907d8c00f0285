import QtQuick

// The application's one window, identified as "main-window". Its size is bound to the main
// window's bounds; the default size lies below them, so the window opens at their minimum. It is
// shown by the application once the window system has its identifier too.
Window {
    id: window

    readonly property size defaultSize: Qt.size(700, 350)

    minimumWidth: mainWindow.minimumWidth
    maximumWidth: mainWindow.maximumWidth
    minimumHeight: mainWindow.minimumHeight
    maximumHeight: mainWindow.maximumHeight
    width: Math.min(Math.max(defaultSize.width, minimumWidth), maximumWidth)
    height: Math.min(Math.max(defaultSize.height, minimumHeight), maximumHeight)
    objectName: "main-window"

    MainWindow {
        id: mainWindow
        anchors.fill: parent
    }
}
