import QtQuick
import QtTest
import QVInstaller.Components
import "screenshots.js" as Screenshots

Item {
    id: root
    width: 700
    height: 400

    Rectangle {
        id: stage
        width: 700
        height: 300
        color: AssetCatalog.color("Background", AssetCatalog.dark)

        Column {
            x: 20
            y: 20
            width: 660
            // Tight enough for the first item's popover to reach over the second.
            spacing: -40

            Repeater {
                id: repeater
                model: ["chrome", "edge", "firefox"]

                ReverseZIndexWrappedView {
                    required property int index
                    required property string modelData
                    order: index
                    width: 660

                    SelectableInstallationItem {
                        objectName: "item-" + modelData
                        configuration: Configurations.installationItem(modelData.charAt(0).toUpperCase() + modelData.slice(1),
                                                                       modelData, "quorvel_ext_" + modelData)
                        availability: OptionAvailability.Unavailable
                    }
                }
            }
        }
    }

    TestCase {
        name: "ReverseZIndexWrappedView"
        when: windowShown

        function test_earlierElementsDrawAbove() {
            compare([0, 1, 2].map(i => repeater.itemAt(i).z), [0, -1, -2])
            // The wrapper draws its content unchanged, at its own size.
            const first = findChild(repeater.itemAt(0), "item-chrome")
            compare(first.width, 660)
            compare(repeater.itemAt(0).height, first.implicitHeight)
        }

        function test_aPopoverOfTheFirstItemStaysAboveTheNext() {
            const first = findChild(repeater.itemAt(0), "item-chrome")
            const second = findChild(repeater.itemAt(1), "item-edge")
            mouseMove(first, first.width - 30, first.height - 10)
            const bubble = findChild(first, "popover-box")
            tryCompare(findChild(first, "popover-bubble"), "opacity", 1)
            // The box reaches into the second item; it is drawn there in its own colour.
            const centre = bubble.mapToItem(stage, bubble.width / 2, bubble.height / 2)
            verify(second.contains(second.mapFromItem(stage, centre.x, centre.y)))
            const image = grabImage(stage)
            compare(Qt.colorEqual(image.pixel(centre.x, centre.y - 4), AssetCatalog.color("BackgroundInverted", false)), true)
            Screenshots.shoot(this, stage, "reverse-z-order-popover")
        }
    }
}
