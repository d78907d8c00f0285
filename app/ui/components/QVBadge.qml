import QtQuick
import QVInstaller.Components

// A capsule with an icon and a short label. The icon keeps its own size in a 10-point frame with 5
// points above and below; it is drawn in its own colours, which its dark variant matches to the
// dark capsule.
Item {
    id: badge

    property badgeConfiguration configuration

    readonly property color foregroundColor: AssetCatalog.color(configuration.foregroundColor, AssetCatalog.dark)
    readonly property color backgroundColor: AssetCatalog.color(configuration.backgroundColor, AssetCatalog.dark)

    objectName: "installation-item-badge"
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Rectangle {
        objectName: "installation-item-badge-capsule"
        anchors.fill: parent
        radius: height / 2
        color: badge.backgroundColor
    }

    Row {
        id: row
        x: 8
        spacing: 4

        Item {
            objectName: "installation-item-badge-icon"
            width: 10
            height: 20

            Image {
                id: icon
                anchors.centerIn: parent
                source: badge.configuration.imageUrl(AssetCatalog.dark)
            }
        }

        Text {
            id: label
            objectName: "installation-item-badge-label"
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -0.5
            text: qsTrId(badge.configuration.labelKey)
            font.pixelSize: 12
            font.weight: Font.Medium
            color: badge.foregroundColor
        }
    }
}
