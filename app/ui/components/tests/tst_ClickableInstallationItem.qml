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
            configuration: Configurations.installationItem("Safari", "safari", "quorvel_ext_safari")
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
            // The card's content needs more (a 64-point icon and 32 points of padding); the item
            // still takes 72 points, with the card centred on it.
            const card = findChild(item, "installation-item-border").parent
            verify(card.implicitHeight > 72)
            compare(item.implicitHeight, 72)
            compare(item.height, 72)
            compare(card.y + card.height / 2, item.height / 2)
            waitForItemPolished(stretched.parent)
            compare(stretched.height, 72)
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
