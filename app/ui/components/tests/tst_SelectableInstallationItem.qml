import QtQuick
import QtTest
import QVInstaller.Components
import "screenshots.js" as Screenshots

Item {
    id: root
    width: 600
    height: 300

    // The page's Boolean that the item reads and writes.
    property bool chosen

    Rectangle {
        id: stage
        width: 500
        height: 200
        color: AssetCatalog.color("Background", AssetCatalog.dark)

        SelectableInstallationItem {
            id: item
            x: 20
            y: 20
            width: 460
            configuration: Configurations.installationItem("Edge", "edge", "quorvel_ext_edge")
            selected: root.chosen
            onSelectedEdited: value => root.chosen = value
        }
    }

    SignalSpy {
        id: edits
        target: item
        signalName: "selectedEdited"
    }

    TestCase {
        name: "SelectableInstallationItem"
        when: windowShown

        readonly property Item toggle: findChild(item, "installation-item-toggle")
        // The popover while it is shown; null otherwise.
        function bubble() {
            return findChild(item, "popover-loader").item
        }

        function init() {
            testDesktop.preferDark(false)
            mouseMove(root, root.width - 1, root.height - 1)
            item.availability = OptionAvailability.Available
            root.chosen = false
            edits.clear()
            toggle.focus = false
        }

        function test_clicksFlipOnce_data() {
            return [
                {tag: "available, on the card", availability: OptionAvailability.Available, onToggle: false},
                {tag: "available, on the check box", availability: OptionAvailability.Available, onToggle: true},
                {tag: "installed, on the card", availability: OptionAvailability.AlreadyInstalled, onToggle: false},
                {tag: "installed, on the check box", availability: OptionAvailability.AlreadyInstalled, onToggle: true},
            ]
        }

        function test_clicksFlipOnce(data) {
            item.availability = data.availability
            root.chosen = data.availability === OptionAvailability.AlreadyInstalled
            const before = root.chosen
            if (data.onToggle)
                mouseClick(toggle)
            else
                mouseClick(item, 100, item.height / 2)
            compare(edits.count, 1)
            compare(root.chosen, !before)
            compare(toggle.checked, !before)
            if (data.onToggle)
                mouseClick(toggle)
            else
                mouseClick(item, 100, item.height / 2)
            compare(edits.count, 2)
            compare(root.chosen, before)
        }

        function test_unavailableIgnoresClicks() {
            item.availability = OptionAvailability.Unavailable
            root.chosen = true
            compare(toggle.enabled, false)
            mouseClick(item, 100, item.height / 2)
            mouseClick(toggle)
            compare(edits.count, 0)
            compare(root.chosen, true)
            compare(toggle.checked, true)
        }

        function test_popoverByAvailability_data() {
            return [
                {tag: "installed", availability: OptionAvailability.AlreadyInstalled, text: "Already installed"},
                {tag: "available", availability: OptionAvailability.Available, text: ""},
                {tag: "unavailable", availability: OptionAvailability.Unavailable, text: "Not available on this computer"},
            ]
        }

        function test_popoverByAvailability(data) {
            item.availability = data.availability
            root.chosen = data.availability === OptionAvailability.AlreadyInstalled
            compare(item.hovered, false)
            compare(item.z, 0)
            mouseMove(item, 100, 20)
            compare(item.hovered, true)
            compare(item.z, Number.POSITIVE_INFINITY)
            compare(bubble() !== null, data.text !== "")
            if (data.text !== "") {
                compare(findChild(item, "popover-text").text, data.text)
                tryCompare(bubble(), "opacity", 1)
                // The popover hangs below the check box.
                compare(bubble().mapToItem(toggle, 0, 0).y, toggle.height + 7)
            }
            Screenshots.shoot(this, stage, "selectable-hovered-" + data.tag)
            mouseMove(root, root.width - 1, root.height - 1)
            compare(bubble(), null)
            compare(item.z, 0)
            if (data.text !== "") {
                mouseMove(item, 100, 20)
                verify(bubble().opacity < 1)
                tryCompare(bubble(), "opacity", 1)
            }
        }

        function test_selectedLooks() {
            root.chosen = true
            compare(findChild(item, "installation-item-border").border.width, 2)
            compare(toggle.checked, true)
            Screenshots.shoot(this, stage, "selectable-selected")
            root.chosen = false
            compare(findChild(item, "installation-item-border").border.width, 1)
            Screenshots.shoot(this, stage, "selectable-cleared")
            item.availability = OptionAvailability.Unavailable
            Screenshots.shoot(this, stage, "selectable-unavailable")
        }

        function test_checkBoxIsACheckBoxNamedAfterTheBrowser() {
            compare(toggle.Accessible.name, "Edge")
            compare(toggle.objectName, "installation-item-toggle")
        }
    
        function test_theKeyboardRingsTheBoxAndFlipsItOnce_data() {
            return [
                {tag: "Space", key: Qt.Key_Space},
                {tag: "Return", key: Qt.Key_Return},
                {tag: "Enter", key: Qt.Key_Enter},
            ]
        }

        function test_theKeyboardRingsTheBoxAndFlipsItOnce(data) {
            toggle.forceActiveFocus(Qt.TabFocusReason)
            verify(toggle.activeFocus)
            verify(toggle.visualFocus)
            compare(findChild(toggle, "focus-ring").visible, true)
            keyClick(data.key)
            compare(edits.count, 1)
            compare(root.chosen, true)
            compare(toggle.checked, true)
            if (data.key === Qt.Key_Space)
                Screenshots.shoot(this, stage, "selectable-keyboard-focus")
        }

        function test_theKeyboardPassesAnUnavailableBoxBy() {
            item.availability = OptionAvailability.Unavailable
            toggle.forceActiveFocus(Qt.TabFocusReason)
            verify(!toggle.activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(edits.count, 0)
        }
    }
}
