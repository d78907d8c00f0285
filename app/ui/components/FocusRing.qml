import QtQuick
import QVInstaller.Components

// The ring that shows which control the keyboard acts on: 3 points wide, 2 points outside the shape
// it is declared in (its parent), following that shape's corners, in the interactive colour. It is
// drawn only while `shown` is true.
Rectangle {
    property bool shown
    // The corner radius of the shape it surrounds.
    property real shapeRadius

    readonly property real gap: 2
    readonly property real thickness: 3

    objectName: "focus-ring"
    visible: shown
    anchors.fill: parent
    anchors.margins: -(gap + thickness)
    radius: shapeRadius + gap + thickness
    color: "transparent"
    border.width: thickness
    border.color: AssetCatalog.color("BorderInteractive", AssetCatalog.dark)
}
