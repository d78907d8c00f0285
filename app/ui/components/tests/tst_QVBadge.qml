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
        width: 300
        height: 60
        color: AssetCatalog.color("Background", AssetCatalog.dark)

        QVBadge {
            id: badge
            x: 20
            y: 20
        }
    }

    TestCase {
        name: "QVBadge"
        when: windowShown

        function init() {
            testDesktop.preferDark(false)
        }

        function find(name) {
            return findChild(badge, name)
        }

        function test_defaultBrowserBadgeLayout() {
            badge.configuration = Configurations.badge("BadgeInformation", "your_default",
                                                       "BadgeInformationForeground", "BadgeInformationBackground")
            waitForItemPolished(badge.children[1])
            const icon = find("installation-item-badge-icon")
            const label = find("installation-item-badge-label")
            verify(icon)
            verify(label)
            compare(icon.width, 10)
            compare(icon.height, 20)
            compare(badge.height, 20)
            // Icon slot, 4 points, label, with 8 points on either side.
            compare(badge.width, 8 + 10 + 4 + label.width + 8)
            compare(label.x, 10 + 4)
            compare(label.font.pixelSize, 12)
            compare(label.font.weight, Font.Medium)
            compare(label.y + label.height / 2, 10 - 0.5)
            compare(label.text, "Your default")
            compare(label.color, AssetCatalog.color("BadgeInformationForeground", false))
            const capsule = find("installation-item-badge-capsule")
            compare(capsule.color, AssetCatalog.color("BadgeInformationBackground", false))
            compare(capsule.radius, badge.height / 2)
            Screenshots.shoot(this, stage, "badge-your-default")
        }

        function test_installedBadgeFollowsTheDarkAppearance() {
            badge.configuration = Configurations.badge("BadgeAccount", "installed",
                                                       "BadgeNeutralForeground", "BadgeNeutralBackground")
            const label = find("installation-item-badge-label")
            compare(label.text, "Installed")
            testDesktop.preferDark(true)
            compare(label.color, AssetCatalog.color("BadgeNeutralForeground", true))
            compare(find("installation-item-badge-capsule").color, AssetCatalog.color("BadgeNeutralBackground", true))
            verify(AssetCatalog.color("BadgeNeutralForeground", true) !== AssetCatalog.color("BadgeNeutralForeground", false))
            testDesktop.preferDark(false)
            compare(label.color, AssetCatalog.color("BadgeNeutralForeground", false))
            Screenshots.shoot(this, stage, "badge-installed")
        }

        function test_aLargerIconKeepsItsSizeAndOverflowsItsSlot() {
            badge.configuration = Configurations.badge("ExternalLink", "installed",
                                                       "BadgeNeutralForeground", "BadgeNeutralBackground")
            const slot = find("installation-item-badge-icon")
            const icon = slot.children[0]
            tryCompare(icon, "status", Image.Ready)
            compare(icon.width, 16)
            compare(icon.height, 16)
            compare(icon.x, (10 - 16) / 2)
            compare(icon.y, (20 - 16) / 2)
        }

        function test_eachIconFitsItsFrameAndStandsOutFromItsCapsule_data() {
            return [
                {tag: "your default", image: "BadgeInformation", label: "your_default",
                 foreground: "BadgeInformationForeground", background: "BadgeInformationBackground"},
                {tag: "installed", image: "BadgeAccount", label: "installed",
                 foreground: "BadgeNeutralForeground", background: "BadgeNeutralBackground"},
            ]
        }

        // An icon is a picture that a user has to make out, as a text is: 3 to 1 at least.
        function test_eachIconFitsItsFrameAndStandsOutFromItsCapsule(data) {
            badge.configuration = Configurations.badge(data.image, data.label, data.foreground, data.background)
            const icon = find("installation-item-badge-icon").children[0]
            for (const appearance of testDesktop.appearances()) {
                Screenshots.show(this, appearance)
                tryCompare(icon, "status", Image.Ready)
                verify(icon.implicitWidth <= 10 && icon.implicitHeight <= 10, icon.implicitWidth + "x" + icon.implicitHeight)
                compare(icon.mapToItem(badge, 0, 0), Qt.point(8 + (10 - icon.width) / 2, (20 - icon.height) / 2))
                const capsule = AssetCatalog.color(data.background, appearance.dark)
                const contrast = testDesktop.strongestContrast(icon, capsule)
                verify(contrast >= 3, appearance.name + ": " + contrast.toFixed(2) + ":1")
            }
            Screenshots.show(this, testDesktop.appearances()[0])
        }

        function test_missingAssetsAndTextsStillDraw() {
            badge.configuration = Configurations.badge("NoSuchImage", "no_such_key", "NoSuchColour", "NoSuchColour")
            const label = find("installation-item-badge-label")
            compare(label.text, "no_such_key")
            compare(label.color, Qt.rgba(0, 0, 0, 0))
            compare(find("installation-item-badge-icon").children[0].source, "")
            compare(badge.height, 20)
            badge.configuration = Configurations.badge("BadgeAccount", "", "BadgeNeutralForeground", "BadgeNeutralBackground")
            waitForItemPolished(badge.children[1])
            // An empty label takes no room, nor the spacing before it.
            compare(badge.width, 8 + 10 + 8)
            Screenshots.shoot(this, stage, "badge-missing-assets")
        }

        function test_theThreeIdentifiersAreAlwaysPresent() {
            badge.configuration = Configurations.badge("", "", "", "")
            compare(badge.objectName, "installation-item-badge")
            verify(find("installation-item-badge-icon"))
            verify(find("installation-item-badge-label"))
        }
    }
}
