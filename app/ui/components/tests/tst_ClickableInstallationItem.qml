import QtQuick
import QtQuick.Layouts
import QtTest
import QVInstaller.Components
import "screenshots.js" as Screenshots

Item {
    id: root
    width: 600
    height: 300

    Rectangle {
        id: stage
        width: 500
        height: 140
        color: AssetCatalog.color("Background", AssetCatalog.dark)

        ClickableInstallationItem {
            id: item
            x: 20
            y: 34
            width: 460
            configuration: Configurations.installationItem("Safari", "safari", "quorvel_ext_safari",
                Configurations.badge("BadgeInformation", "your_default", "BadgeInformationForeground", "BadgeInformationBackground"))
        }
    }

    // A column that offers far more height than the item takes.
    ColumnLayout {
        x: 0
        y: 150
        width: 460
        height: 140

        ClickableInstallationItem {
            id: stretched
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A picture of 120 points: a card that needs more than 72 points.
            configuration: Configurations.installationItem("Hourglass", "safari", "quorvel_ext_safari")
        }
    }

    SignalSpy {
        id: clicks
        target: item
        signalName: "clicked"
    }

    TestCase {
        name: "ClickableInstallationItem"
        when: windowShown

        readonly property Item button: findChild(item, "installation-item-store-button")

        function init() {
            clicks.clear()
        }

        function test_neverTallerThan72() {
            // The store card itself fits the 72 points, so that it is drawn where it is laid out.
            const card = findChild(item, "installation-item-border").parent
            compare(item.implicitHeight, 72)
            compare(item.height, 72)
            compare(card.y, 0)
            compare(card.height, 72)
            // Content that needs more still gets 72 points, with the card centred on them.
            waitForItemPolished(stretched.parent)
            compare(stretched.height, 72)
            const taller = findChild(stretched, "installation-item-border").parent
            verify(taller.height > 72)
            compare(taller.y + taller.height / 2, stretched.height / 2)
        }

        function test_oneActionPerClick_data() {
            return [
                {tag: "button", onButton: true},
                {tag: "elsewhere", onButton: false},
            ]
        }

        function test_oneActionPerClick(data) {
            if (data.onButton)
                mouseClick(button)
            else
                mouseClick(item, 200, item.height / 2)
            compare(clicks.count, 1)
        }

        function test_looksLikeAnUnselectedCardWithAStoreButton() {
            const border = findChild(item, "installation-item-border")
            compare(border.border.width, 1)
            compare(border.border.color, AssetCatalog.color("BorderSecondary", false))
            const title = findChild(item, "installation-item-title")
            verify(!title.truncated, "title width " + title.width + " of " + title.implicitWidth)
            compare(button.text, "App Store")
            verify(button.icon.source.toString().endsWith("ExternalLink.svg"))
            compare(findChild(button, "button-background").color, AssetCatalog.color("PrimaryButtonBackgroundIdle", false))
            Screenshots.shoot(this, stage, "clickable")
        }
    }
}
