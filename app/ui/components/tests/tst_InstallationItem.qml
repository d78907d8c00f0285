import QtQuick
import QtTest
import QVInstaller.Components
import "screenshots.js" as Screenshots

Item {
    id: root
    width: 600
    height: 400

    Rectangle {
        id: stage
        width: 480
        height: 140
        color: AssetCatalog.color("Background", AssetCatalog.dark)

        InstallationItem {
            id: card
            x: 20
            y: 20
            width: 440
            actionView: Rectangle {
                objectName: "action"
                implicitWidth: 20
                implicitHeight: 20
                color: "#888888"
            }
        }
    }

    HoveringBackgroundShadowModifier {
        id: bare
        x: 500
        width: 50
        height: 50
    }

    TestCase {
        name: "InstallationItem"
        when: windowShown

        function init() {
            testDesktop.preferDark(false)
            mouseMove(root, root.width - 1, root.height - 1)
            card.configuration = Configurations.installationItem("Chrome", "chrome", "quorvel_ext_chrome")
            card.availability = OptionAvailability.Available
            card.selected = false
            waitForItemPolished(card.children[card.children.length - 1])
        }

        function border() {
            return findChild(card, "installation-item-border")
        }

        function background() {
            return findChild(card, "installation-item-background")
        }

        function test_border_data() {
            return [
                {tag: "available", availability: OptionAvailability.Available, selected: false, colour: "BorderSecondary", width: 1},
                {tag: "available selected", availability: OptionAvailability.Available, selected: true, colour: "BorderInteractive", width: 2},
                {tag: "installed selected", availability: OptionAvailability.AlreadyInstalled, selected: true, colour: "BorderInteractive", width: 2},
                {tag: "installed cleared", availability: OptionAvailability.AlreadyInstalled, selected: false, colour: "BorderSecondary", width: 1},
                {tag: "unavailable", availability: OptionAvailability.Unavailable, selected: false, colour: "BorderTertiary", width: 1},
                {tag: "unavailable selected", availability: OptionAvailability.Unavailable, selected: true, colour: "BorderTertiary", width: 1},
            ]
        }

        function test_border(data) {
            card.availability = data.availability
            card.selected = data.selected
            for (const dark of [false, true]) {
                testDesktop.preferDark(dark)
                compare(border().border.color, AssetCatalog.color(data.colour, dark))
                compare(border().border.width, data.width)
                compare(border().radius, 8)
                compare(findChild(background(), "hover-shadow-fill").color, AssetCatalog.color("Background", dark))
                // The outline is drawn over the fill, where both meet the card's edge.
                const image = grabImage(stage)
                compare(Qt.colorEqual(image.pixel(card.x + card.width / 2, card.y), AssetCatalog.color(data.colour, dark)), true)
            }
            Screenshots.shoot(this, stage, "card-" + data.tag.replace(/ /g, "-"))
        }

        function test_hoverShadow_data() {
            return [
                {tag: "available", availability: OptionAvailability.Available, shadow: true},
                {tag: "installed", availability: OptionAvailability.AlreadyInstalled, shadow: true},
                {tag: "unavailable", availability: OptionAvailability.Unavailable, shadow: false},
            ]
        }

        function test_hoverShadow(data) {
            card.availability = data.availability
            compare(findChild(background(), "hover-shadow-loader").item, null)
            mouseMove(card, 30, 30)
            compare(card.hovered, data.shadow)
            compare(background().hovered, data.shadow)
            compare(background().shadowColor, data.shadow ? AssetCatalog.color("BorderHoverShadow", false) : Qt.rgba(0, 0, 0, 0))
            const shadow = findChild(background(), "hover-shadow-loader").item
            compare(shadow !== null, data.shadow)
            if (shadow) {
                compare(shadow.glowRadius, 5)
                compare(shadow.color, AssetCatalog.color("BorderHoverShadow", false))
                // No offset: the shadow lies evenly around the card.
                compare(shadow.mapToItem(card, 0, 0), Qt.point(0, 0))
                compare(shadow.width, card.width)
                compare(shadow.height, card.height)
            }
            mouseMove(root, root.width - 1, root.height - 1)
            compare(findChild(background(), "hover-shadow-loader").item, null)
        }

        function test_layout() {
            const icon = findChild(card, "installation-item-icon")
            compare(icon.width, 40)
            compare(icon.height, 40)
            compare(icon.mapToItem(card, 0, 0), Qt.point(12, 16))
            // The icon is the tallest part: a card of 72 points, as tall as the store item may be.
            compare(card.height, 40 + 32)
            const title = findChild(card, "installation-item-title")
            compare(title.text, "Chrome")
            compare(title.font.pixelSize, 16)
            compare(title.font.bold, true)
            compare(title.mapToItem(card, 0, 0).x, 12 + 40 + 12)
            const description = findChild(card, "installation-item-description")
            compare(description.font.pixelSize, 14)
            // The description sits at the bottom of the column.
            compare(description.mapToItem(card, 0, description.height).y, card.height - 16)
            const action = findChild(card, "action")
            const actionCorner = action.mapToItem(card, action.width, 0)
            compare(actionCorner, Qt.point(card.width - 12, 16))
            compare(findChild(card, "installation-item-badge").visible, false)
            Screenshots.shoot(this, stage, "card-without-badge")
        }

        function test_badgeFollowsTheTitle() {
            card.configuration = Configurations.installationItem("Chrome", "chrome", "quorvel_ext_chrome",
                Configurations.badge("BadgeInformation", "your_default", "BadgeInformationForeground", "BadgeInformationBackground"))
            waitForItemPolished(card.children[card.children.length - 1])
            const title = findChild(card, "installation-item-title")
            const badge = findChild(card, "installation-item-badge")
            verify(badge.visible)
            const titleCorner = title.mapToItem(card, title.width, 0)
            const badgeCorner = badge.mapToItem(card, 0, 0)
            // Layouts place items on whole pixels.
            fuzzyCompare(badgeCorner.x, titleCorner.x + 8, 1)
            compare(badgeCorner.y, titleCorner.y)
            Screenshots.shoot(this, stage, "card-with-badge")
        }

        function test_longTextsStayOnOneLineBeforeTheActionView() {
            card.configuration = Configurations.installationItem("Chrome", "A very long title that goes on and on and on and on and on",
                "A description far too long for the width that is left for it beside the action view of the card",
                Configurations.badge("BadgeAccount", "installed", "BadgeNeutralForeground", "BadgeNeutralBackground"))
            waitForItemPolished(card.children[card.children.length - 1])
            const action = findChild(card, "action")
            const actionLeft = action.mapToItem(card, 0, 0).x
            for (const name of ["installation-item-title", "installation-item-description", "installation-item-badge"]) {
                const item = findChild(card, name)
                verify(item.mapToItem(card, item.width, 0).x <= actionLeft - 12, name)
            }
            compare(findChild(card, "installation-item-description").lineCount, 1)
            compare(findChild(card, "installation-item-description").truncated, true)
            compare(findChild(card, "installation-item-title").truncated, true)
            Screenshots.shoot(this, stage, "card-long-texts")
        }

        function test_missingAssetsAndTexts() {
            card.configuration = Configurations.installationItem("NoSuchImage", "no_such_title", "")
            waitForItemPolished(card.children[card.children.length - 1])
            compare(findChild(card, "installation-item-icon").source, "")
            compare(findChild(card, "installation-item-title").text, "no_such_title")
            verify(card.height >= 20 + 32)
            Screenshots.shoot(this, stage, "card-missing-assets")
        }

        function test_aModifierWithoutBackgroundStyleFillsClear() {
            compare(findChild(bare, "hover-shadow-fill").color, Qt.rgba(0, 0, 0, 0))
        }
    }
}
