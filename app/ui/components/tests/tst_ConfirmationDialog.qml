import QtQuick
import QtQuick.Window
import QtTest
import QVInstaller.Components
import "screenshots.js" as Screenshots

Rectangle {
    id: root
    width: 720
    height: 400
    color: AssetCatalog.color("Background", AssetCatalog.dark)

    // The owner's Boolean and what the actions did.
    property bool showDialog
    property var ran: []

    ConfirmationDialog {
        id: dialog
        isPresented: root.showDialog
        onDismissed: root.showDialog = false
    }

    TestCase {
        name: "ConfirmationDialog"
        when: windowShown

        function init() {
            testDesktop.preferDark(false)
            root.showDialog = false
            root.ran = []
        }

        function closeConfirmation() {
            return Configurations.closeConfirmation(function () { root.ran = root.ran.concat(["close"]) })
        }

        function continueInstallation(message) {
            return Configurations.continueInstallation(message, function () { root.ran = root.ran.concat(["continue"]) })
        }

        function button(index) {
            return findChild(dialog.contentItem, "confirmation-dialog-button-" + index)
        }

        function test_configurations_data() {
            return [
                {tag: "close confirmation", make: () => closeConfirmation(), title: "You haven't finished yet",
                 buttons: [["Go back", false], ["Close anyway", true]]},
                {tag: "continue installation", make: () => continueInstallation("Remove %1 from Chrome?"), title: "Continue the installation?",
                 message: "Remove %1 from Chrome?", buttons: [["Continue", false], ["Cancel", true]]},
            ]
        }

        function test_configurations(data) {
            const configuration = data.make()
            compare(configuration.title, data.title)
            if (data.message !== undefined)
                compare(configuration.message, data.message)
            compare(configuration.buttons.map(b => [b.title, b.isCancel]), data.buttons)
        }

        function test_presentedWhileTheBooleanIsTrue_data() {
            return [
                {tag: "go back", make: () => closeConfirmation(), index: 0, ran: [], shot: "dialog-close-confirmation"},
                {tag: "close anyway", make: () => closeConfirmation(), index: 1, ran: ["close"]},
                {tag: "continue", make: () => continueInstallation("Chrome will be removed."), index: 0, ran: ["continue"],
                 shot: "dialog-continue-installation"},
                {tag: "cancel", make: () => continueInstallation("Chrome will be removed."), index: 1, ran: []},
            ]
        }

        function test_presentedWhileTheBooleanIsTrue(data) {
            dialog.configuration = data.make()
            root.showDialog = true
            tryCompare(dialog, "opened", true)
            compare(findChild(dialog.contentItem, "confirmation-dialog-title").text, dialog.configuration.title)
            // Centred in the window, its content inside its background.
            fuzzyCompare(dialog.y + dialog.height / 2, root.height / 2, 1)
            compare(dialog.background.height, dialog.height)
            verify(dialog.height >= dialog.contentItem.implicitHeight + 40)
            compare(findChild(dialog.contentItem, "confirmation-dialog-message").text, dialog.configuration.message)
            // Buttons in list order, left to right; the cancel role is drawn as the secondary style.
            tryVerify(() => button(0).mapToItem(root, 0, 0).x + button(0).width < button(1).mapToItem(root, 0, 0).x)
            compare(button(1).borderColorName, "BorderSecondary")
            compare(button(0).borderColorName, "")
            if (data.shot)
                Screenshots.shoot(this, root.Window.window.contentItem, data.shot)
            mouseClick(button(data.index))
            compare(root.ran, data.ran)
            compare(root.showDialog, false)
            compare(dialog.visible, false)
            // Shown again when the owner asks again; nothing runs twice.
            root.showDialog = true
            tryCompare(dialog, "opened", true)
            root.showDialog = false
            compare(dialog.visible, false)
            compare(root.ran, data.ran)
        }

        function test_modal() {
            dialog.configuration = closeConfirmation()
            root.showDialog = true
            tryCompare(dialog, "opened", true)
            compare(dialog.modal, true)
            // A click outside the dialog leaves it open.
            mouseClick(root, 5, 5)
            compare(dialog.visible, true)
            compare(root.showDialog, true)
            keyClick(Qt.Key_Escape)
            compare(root.showDialog, false)
            compare(root.ran, [])
        }

        function test_theMessageIsShownAsGiven() {
            dialog.configuration = continueInstallation("install")
            compare(dialog.configuration.message, "install")
            compare(dialog.configuration.title, "Continue the installation?")
        }
    
        function test_theFirstButtonHasTheKeyboardAndTabStaysInTheDialog() {
            dialog.configuration = closeConfirmation()
            root.showDialog = true
            tryCompare(dialog, "opened", true)
            verify(button(0).activeFocus)
            compare(findChild(button(0), "focus-ring").visible, true)
            keyClick(Qt.Key_Tab)
            verify(button(1).activeFocus)
            compare(findChild(button(1), "focus-ring").visible, true)
            compare(findChild(button(0), "focus-ring").visible, false)
            keyClick(Qt.Key_Tab)
            verify(button(0).activeFocus)
            keyClick(Qt.Key_Backtab)
            verify(button(1).activeFocus)
            keyClick(Qt.Key_Return)
            compare(root.ran, ["close"])
            compare(root.showDialog, false)
        }
    }
}
