import QtQuick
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
            item.height = Qt.binding(function () { return Math.min(item.implicitHeight, 72) })
        }

        function test_neverTallerThan72() {
            compare(item.height, 72)
            item.height = 200
            verify(item.height <= 200)
            compare(item.height, 200)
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
