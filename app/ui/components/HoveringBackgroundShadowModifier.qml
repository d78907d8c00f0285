import QtQuick
import QVInstaller.Components
import Qt5Compat.GraphicalEffects

// The filled rounded background of a card, casting a shadow while `hovered` is true. Without a
// background style the fill is clear.
Item {
    id: background

    property bool hovered
    property real shadowRadius
    property color backgroundStyle: "transparent"

    readonly property color shadowColor: hovered ? AssetCatalog.color("BorderHoverShadow", AssetCatalog.dark) : "transparent"

    // Made only while there is a shadow to draw, which keeps cards cheap to create.
    Loader {
        objectName: "hover-shadow-loader"
        anchors.fill: fill
        active: background.shadowColor.a > 0
        sourceComponent: RectangularGlow {
            objectName: "hover-shadow"
            glowRadius: background.shadowRadius
            cornerRadius: fill.radius + glowRadius
            color: background.shadowColor
        }
    }

    Rectangle {
        id: fill
        objectName: "hover-shadow-fill"
        anchors.fill: parent
        radius: 8
        color: background.backgroundStyle
    }
}
