import QtQuick
import QVInstaller.Components
import QtQuick.Templates as T

// The window's one check box: a large box, filled in the interactive colour with a white tick when
// checked, followed by the owner's label (`contentItem`) when it has one. It shows `checked`
// without changing it: a click, Space, Return or a screen reader's action emits `clicked` once,
// and the owner writes its Boolean, which stays the only truth. It stays checkable, so that a
// screen reader announces a check box and its state. A keyboard reaches it with Tab, which rings
// the box.
T.CheckBox {
    id: control

    readonly property bool dark: AssetCatalog.dark

    // Left to Qt, Return would do nothing and a screen reader's actions would flip the box alone,
    // behind its owner's back, even when it is disabled.
    function activate() {
        if (enabled)
            clicked()
    }

    nextCheckState: () => control.checkState
    hoverEnabled: true
    padding: 0
    spacing: 4
    // The label starts after the box.
    leftPadding: contentItem ? indicator.implicitWidth + spacing : 0
    implicitWidth: contentItem ? leftPadding + implicitContentWidth + rightPadding : indicator.implicitWidth
    implicitHeight: Math.max(indicator.implicitHeight, topPadding + implicitContentHeight + bottomPadding)

    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Accessible.onToggleAction: activate()
    Accessible.onPressAction: activate()

    indicator: Rectangle {
        objectName: "checkbox-indicator"
        implicitWidth: 20
        implicitHeight: 20
        radius: 4
        opacity: control.enabled ? 1.0 : 0.5
        color: control.checked ? AssetCatalog.color("BorderInteractive", control.dark) : AssetCatalog.color("Background", control.dark)
        border.width: control.checked ? 0 : 1
        border.color: AssetCatalog.color("BorderSecondary", control.dark)

        // A tick of two strokes.
        Item {
            objectName: "checkbox-tick"
            anchors.fill: parent
            visible: control.checked

            Rectangle {
                x: 4
                y: 10
                width: 6
                height: 2
                radius: 1
                rotation: 45
                color: SystemColors.selectedControlMark
            }

            Rectangle {
                x: 7
                y: 8
                width: 10
                height: 2
                radius: 1
                rotation: -50
                color: SystemColors.selectedControlMark
            }
        }

        FocusRing {
            shown: control.visualFocus
            shapeRadius: parent.radius
        }
    }
}
