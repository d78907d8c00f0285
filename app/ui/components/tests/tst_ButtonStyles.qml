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
        height: 80
        color: AssetCatalog.color("Background", AssetCatalog.dark)

        Row {
            x: 20
            y: 20
            spacing: 20

            QuorvelPrimaryButtonStyle {
                id: primary
                text: qsTrId("install")
            }

            QuorvelSecondaryButtonStyle {
                id: secondary
                text: qsTrId("close")
            }
        }
    }

    SignalSpy {
        id: primaryClicks
        target: primary
        signalName: "clicked"
    }

    SignalSpy {
        id: secondaryClicks
        target: secondary
        signalName: "clicked"
    }

    TestCase {
        name: "ButtonStyles"
        when: windowShown

        function init() {
            testDesktop.preferDark(false)
            primary.enabled = true
            secondary.enabled = true
            mouseMove(root, root.width - 1, root.height - 1)
            primaryClicks.clear()
            secondaryClicks.clear()
            primary.focus = false
            secondary.focus = false
            waitForItemPolished(stage.children[0])
        }

        function background(button) {
            return findChild(button, "button-background")
        }

        function color(name) {
            return AssetCatalog.color(name, AssetCatalog.dark)
        }

        function test_shapeAndLabel_data() {
            return [
                {tag: "primary", button: primary, label: "PrimaryButtonLabel", border: 0},
                {tag: "secondary", button: secondary, label: "SecondaryButtonLabel", border: 1},
            ]
        }

        function test_shapeAndLabel(data) {
            const label = findChild(data.button, "button-label")
            compare(label.font.pixelSize, 16)
            compare(label.font.weight, Font.Medium)
            compare(label.color, color(data.label))
            const position = label.mapToItem(data.button, 0, 0)
            compare(position.x, 20)
            compare(position.y, 8)
            compare(data.button.width, label.width + 40)
            compare(data.button.height, label.height + 16)
            compare(background(data.button).radius, 4)
            compare(background(data.button).border.width, data.border)
            if (data.border > 0)
                compare(background(data.button).border.color, color("BorderSecondary"))
        }

        function test_stateColours_data() {
            return [
                {tag: "primary idle", button: primary, state: "idle", colour: "PrimaryButtonBackgroundIdle"},
                {tag: "primary hover", button: primary, state: "hover", colour: "PrimaryButtonBackgroundHover"},
                {tag: "primary pressed over hover", button: primary, state: "pressed", colour: "PrimaryButtonBackgroundPressed"},
                {tag: "secondary idle", button: secondary, state: "idle", colour: "SecondaryButtonBackgroundIdle"},
                {tag: "secondary hover", button: secondary, state: "hover", colour: "SecondaryButtonBackgroundHover"},
                {tag: "secondary pressed over hover", button: secondary, state: "pressed", colour: "SecondaryButtonBackgroundPressed"},
            ]
        }

        function test_stateColours(data) {
            for (const dark of [false, true]) {
                testDesktop.preferDark(dark)
                if (data.state !== "idle")
                    mouseMove(data.button, 10, 10)
                if (data.state === "pressed")
                    mousePress(data.button, 10, 10)
                compare(background(data.button).color, color(data.colour), (dark ? "dark " : "light ") + data.tag)
                compare(data.button.opacity, 1.0)
                const image = grabImage(stage)
                const pixel = image.pixel(data.button.x + 20 + 4, data.button.y + 20 + 2)
                compare(Qt.colorEqual(pixel, color(data.colour)), true, "drawn " + pixel)
                if (!dark)
                    Screenshots.shoot(this, stage, "button-" + data.tag.replace(/ /g, "-"))
                if (data.state === "pressed")
                    mouseRelease(data.button, 10, 10)
                mouseMove(root, root.width - 1, root.height - 1)
            }
        }

        function test_disabledPrimaryIgnoresPointer() {
            primary.enabled = false
            const disabled = color("PrimaryButtonBackgroundDisabled")
            compare(background(primary).color, disabled)
            compare(primary.opacity, 0.7)
            mouseMove(primary, 10, 10)
            compare(background(primary).color, disabled)
            mouseClick(primary, 10, 10)
            mousePress(primary, 10, 10)
            compare(background(primary).color, disabled)
            compare(primary.opacity, 0.7)
            compare(primaryClicks.count, 0)
            Screenshots.shoot(this, stage, "button-primary-disabled")
            mouseRelease(primary, 10, 10)

            // Enabled again under the pointer, it shows its hover state at full opacity at once.
            primary.enabled = true
            mouseMove(primary, 11, 11)
            compare(primary.opacity, 1.0)
            compare(background(primary).color, color("PrimaryButtonBackgroundHover"))
        }

        function test_disabledSecondaryLooksEnabled() {
            const idle = background(secondary).color
            secondary.enabled = false
            compare(background(secondary).color, idle)
            compare(secondary.opacity, 1.0)
            compare(findChild(secondary, "button-label").color, color("SecondaryButtonLabel"))
        }

        function test_clickRunsTheActionOnce() {
            mouseClick(primary)
            compare(primaryClicks.count, 1)
            Screenshots.shoot(this, stage, "buttons-idle")
        }

        function test_aLabelWithAnImage() {
            primary.icon.source = AssetCatalog.imageUrl("ExternalLink")
            waitForItemPolished(primary.contentItem)
            const label = findChild(primary, "button-label")
            verify(primary.width > label.width + 40 + 16)
            Screenshots.shoot(this, stage, "button-primary-with-image")
            primary.icon.source = ""
        }
    
        function test_theKeyboardRingsTheButtonAndPressesItOnce_data() {
            return [
                {tag: "primary, Space", button: primary, clicks: primaryClicks, key: Qt.Key_Space},
                {tag: "primary, Return", button: primary, clicks: primaryClicks, key: Qt.Key_Return},
                {tag: "primary, Enter", button: primary, clicks: primaryClicks, key: Qt.Key_Enter},
                {tag: "secondary, Space", button: secondary, clicks: secondaryClicks, key: Qt.Key_Space},
                {tag: "secondary, Return", button: secondary, clicks: secondaryClicks, key: Qt.Key_Return},
            ]
        }

        function test_theKeyboardRingsTheButtonAndPressesItOnce(data) {
            const ring = findChild(data.button, "focus-ring")
            compare(ring.visible, false)
            data.button.forceActiveFocus(Qt.TabFocusReason)
            verify(data.button.visualFocus)
            compare(ring.visible, true)
            keyClick(data.key)
            compare(data.clicks.count, 1)
            if (data.key === Qt.Key_Space)
                Screenshots.shoot(this, stage, "button-" + data.tag.split(",")[0] + "-keyboard-focus")
        }

        function test_aClickFocusesWithoutARing() {
            mouseClick(primary)
            verify(primary.activeFocus)
            compare(findChild(primary, "focus-ring").visible, false)
        }
    }
}
