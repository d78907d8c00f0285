import QtQuick
import QVInstaller.Components
import QtQuick.Templates as T

// The shape both button styles share: a 16-point medium label, optionally followed by an image,
// padded 8 by 20 points on a rounded rectangle whose colour the style picks from the button's state.
// A keyboard reaches it with Tab, which rings it, and presses it with Space or Return.
T.Button {
    id: control

    // Colour asset names, chosen by the style from `enabled`, `down` and `hovered`.
    property string labelColorName
    property string backgroundColorName
    property string borderColorName

    readonly property color labelColor: AssetCatalog.color(labelColorName, AssetCatalog.dark)
    readonly property color backgroundColor: AssetCatalog.color(backgroundColorName, AssetCatalog.dark)

    hoverEnabled: true
    font.pixelSize: 16
    font.weight: Font.Medium
    topPadding: 8
    bottomPadding: 8
    leftPadding: 20
    rightPadding: 20
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    // Space presses a button by itself; Return and Enter click it as well, and so does a screen
    // reader's Press.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: Row {
        spacing: 8

        Text {
            objectName: "button-label"
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.labelColor
        }

        Image {
            anchors.verticalCenter: parent.verticalCenter
            visible: source.toString() !== ""
            source: control.icon.source
        }
    }

    background: Rectangle {
        objectName: "button-background"
        radius: 4
        color: control.backgroundColor
        border.width: control.borderColorName === "" ? 0 : 1
        border.color: AssetCatalog.color(control.borderColorName, AssetCatalog.dark)

        FocusRing {
            shown: control.visualFocus
            shapeRadius: parent.radius
        }
    }
}
