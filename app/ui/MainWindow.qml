import QtQuick
import QVInstaller

// The window's content: the splash until start-up detection has finished, then the page of the
// installation state.
Item {
    id: root

    readonly property int minimumWidth: 720
    readonly property int maximumWidth: 850
    readonly property int minimumHeight: 536
    readonly property int maximumHeight: 584

    WindowManager {
        id: windowManager
    }

    Column {
        anchors.centerIn: parent
        spacing: 24

        Rectangle { width: 30; height: 30; color: "grey" }
    }

    Component.onCompleted: Qt.callLater(windowManager.becomeDelegateOfFirstWindow)
}
