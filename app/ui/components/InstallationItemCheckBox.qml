import QtQuick
import QVInstaller.Components
import QtQuick.Templates as T

// A large check box that shows `checked` without changing it: the item that holds it decides what a
// click does, so that its owner's Boolean stays the only truth. It stays checkable, so that a screen
// reader announces a check box and its state; a click leaves the state as it is.
T.CheckBox {
    id: control

    readonly property bool dark: AssetCatalog.dark

    nextCheckState: () => control.checkState
    hoverEnabled: true
    implicitWidth: indicator.implicitWidth
    implicitHeight: indicator.implicitHeight

    indicator: Rectangle {
        objectName: "checkbox-indicator"
        implicitWidth: 20
        implicitHeight: 20
        radius: 4
        opacity: control.enabled ? 1.0 : 0.5
        color: control.checked ? AssetCatalog.color("BorderInteractive", control.dark) : AssetCatalog.color("Background", control.dark)
        border.width: control.checked ? 0 : 1
        border.color: AssetCatalog.color("BorderSecondary", control.dark)

        // A check mark of two strokes.
        Item {
            anchors.fill: parent
            visible: control.checked

            Rectangle {
                x: 4
                y: 10
                width: 6
                height: 2
                radius: 1
                rotation: 45
                color: AssetCatalog.color("Background", control.dark)
            }

            Rectangle {
                x: 7
                y: 8
                width: 10
                height: 2
                radius: 1
                rotation: -50
                color: AssetCatalog.color("Background", control.dark)
            }
        }
    }
}
