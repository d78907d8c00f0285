import QtQuick
import QtTest
import QVInstaller.Components
import "screenshots.js" as Screenshots

Item {
    id: root
    width: 400
    height: 200

    Rectangle {
        id: stage
        width: 400
        height: 120
        color: AssetCatalog.color("Background", AssetCatalog.dark)

        Row {
            id: row
            x: 250
            y: 20
            spacing: 4

            Rectangle {
                id: anchorItem
                width: 40
                height: 20
                color: AssetCatalog.color("BorderSecondary", AssetCatalog.dark)

                QVPopover {
                    id: popover
                    descriptionKey: "already_installed"
                }
            }

            Rectangle {
                id: neighbour
                width: 20
                height: 20
                color: AssetCatalog.color("BorderInteractive", AssetCatalog.dark)
            }
        }
    }

    TestCase {
        name: "QVPopover"
        when: windowShown

        // The bubble while it is shown; null otherwise.
        function bubble() {
            return findChild(popover, "popover-loader").item
        }

        function init() {
            testDesktop.preferDark(false)
            anchorItem.width = 40
            anchorItem.height = 20
            popover.descriptionKey = "already_installed"
            popover.isShown = false
        }

        function test_placedBelowTheAnchorFromItsSize() {
            compare(popover.popoverOffset, Qt.size(20, 27))
            compare(bubble(), null)
            popover.isShown = true
            const shown = bubble()
            verify(shown)
            tryCompare(shown, "opacity", 1)
            const topRight = shown.mapToItem(anchorItem, shown.width, 0)
            compare(topRight.y, 20 + 7)
            compare(topRight.x, 40 + 20)
            // The tip sits at the top, 16 points before the trailing edge; the box right below it.
            const tip = findChild(popover, "popover-tip")
            const box = findChild(popover, "popover-box")
            compare(tip.y, 0)
            compare(tip.x + tip.width, shown.width)
            compare(tip.children[0].width, 16)
            compare(box.y, tip.height)
            compare(box.radius, 4)
            compare(box.color, AssetCatalog.color("BackgroundInverted", false))
            const text = findChild(popover, "popover-text")
            compare(text.text, "Already installed")
            compare(text.font.pixelSize, 12)
            compare(text.color, AssetCatalog.color("ContentInverted", false))
            compare(box.width, text.width + 16)
            compare(box.height, text.height + 16)
            Screenshots.shoot(this, stage, "popover-already-installed")
        }

        function test_theTipIsDrawnInTheBoxsColour_data() {
            return [{tag: "light", dark: false}, {tag: "dark", dark: true}]
        }

        function test_theTipIsDrawnInTheBoxsColour(data) {
            testDesktop.preferDark(data.dark)
            tryCompare(AssetCatalog, "dark", data.dark)
            popover.isShown = true
            tryCompare(bubble(), "opacity", 1)
            const tip = findChild(popover, "popover-tip").children[0]
            const box = findChild(popover, "popover-box")
            const image = grabImage(stage)
            const inTip = tip.mapToItem(stage, tip.width / 2, tip.height - 1)
            compare(Qt.colorEqual(image.pixel(inTip.x, inTip.y), box.color), true,
                    "tip " + image.pixel(inTip.x, inTip.y) + ", box " + box.color)
        }

        function test_followsTheAnchorsLatestSize() {
            anchorItem.width = 30
            anchorItem.width = 50
            anchorItem.height = 24
            compare(popover.popoverOffset, Qt.size(25, 31))
        }

        function test_takesNoRoom() {
            const before = [anchorItem.width, anchorItem.height, neighbour.x]
            popover.isShown = true
            waitForItemPolished(row)
            compare([anchorItem.width, anchorItem.height, neighbour.x], before)
            compare(popover.width, 0)
            compare(popover.height, 0)
        }

        function test_fadesInAndVanishesAtOnce() {
            popover.isShown = true
            verify(bubble().opacity < 1)
            popover.isShown = false
            compare(bubble(), null)
            popover.isShown = true
            verify(bubble().opacity < 1)
            tryCompare(bubble(), "opacity", 1)
        }

        function test_aLongTextWidensToTheLeadingSide() {
            popover.isShown = true
            const shown = bubble()
            const shortWidth = shown.width
            const trailing = shown.x + shown.width
            popover.descriptionKey = "unavailable_on_computer"
            waitForItemPolished(shown)
            const text = findChild(popover, "popover-text")
            compare(text.lineCount, 1)
            verify(shown.width > shortWidth)
            compare(shown.x + shown.width, trailing)
            tryCompare(shown, "opacity", 1)
            Screenshots.shoot(this, stage, "popover-unavailable")
        }
    }
}
