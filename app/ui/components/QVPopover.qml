import QtQuick
import QVInstaller.Components

// A tip bubble below the item it is declared in (its anchor), shown while `isShown` is true. It is an
// overlay of no size: it never moves or resizes its anchor or the anchor's neighbours. Its top edge
// lies 7 points below the anchor and its trailing edge half the anchor's width beyond the anchor's
// trailing edge; a long text widens it to the leading side. It fades in and vanishes at once.
Item {
    id: popover

    property bool isShown
    property string descriptionKey
    // Kept up to date from the anchor's size.
    property size popoverOffset: Qt.size(0, 0)

    readonly property Item anchorItem: parent

    function measure() {
        if (anchorItem)
            popoverOffset = Qt.size(anchorItem.width * 0.5, anchorItem.height + 7)
    }

    width: 0
    height: 0
    Component.onCompleted: measure()

    Connections {
        target: popover.anchorItem
        function onWidthChanged() { popover.measure() }
        function onHeightChanged() { popover.measure() }
    }

    // The bubble exists only while it is shown.
    Loader {
        objectName: "popover-loader"
        active: popover.isShown
        sourceComponent: bubbleComponent
    }

    Component {
        id: bubbleComponent

        Column {
            id: bubble
            objectName: "popover-bubble"
            x: (popover.anchorItem ? popover.anchorItem.width : 0) - width + popover.popoverOffset.width
            y: popover.popoverOffset.height
            opacity: 0

            Accessible.role: Accessible.ToolTip
            Accessible.name: text.text

            NumberAnimation on opacity {
                from: 0
                to: 1
                duration: 250
                easing.type: Easing.InOutQuad
            }

            Item {
                objectName: "popover-tip"
                anchors.right: parent.right
                width: tip.implicitWidth + 16
                height: tip.implicitHeight

                Image {
                    id: tip
                    source: AssetCatalog.imageUrl("PopoverTip", AssetCatalog.dark)
                }
            }

            Rectangle {
                objectName: "popover-box"
                width: text.implicitWidth + 16
                height: text.implicitHeight + 16
                radius: 4
                color: AssetCatalog.color("BackgroundInverted", AssetCatalog.dark)

                Text {
                    id: text
                    objectName: "popover-text"
                    x: 8
                    y: 8
                    text: qsTrId(popover.descriptionKey)
                    font.pixelSize: 12
                    color: AssetCatalog.color("ContentInverted", AssetCatalog.dark)
                }
            }
        }
    }
}
