import QtQuick
import QVInstaller.Components
import QtQuick.Templates as T

// A modal dialog of the window that asks the user to confirm. It is shown while `isPresented` is
// true; when it goes away (a button, or Escape, which runs no action) it emits `dismissed`, and the
// owner sets its Boolean back to false. A button runs its action once, then dismisses the dialog.
// It takes the keyboard when it opens: its first button has the focus, Tab moves it among the
// buttons, and Space or Return presses the one that has it. When it goes away, the keyboard goes
// back to the control that had it before, if that control can still take it.
T.Dialog {
    id: dialog

    property confirmationDialogConfiguration configuration
    property bool isPresented

    signal dismissed()

    readonly property bool dark: AssetCatalog.dark

    // The control that had the keyboard when the dialog opened, and how it had got it: a ring shows
    // again only where it showed before.
    property Item opener: null
    property int openerFocusReason: Qt.OtherFocusReason

    function choose(button) {
        if (!opened)
            return
        button.run()
        close()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: T.Popup.CloseOnEscape
    width: Math.min(420, parent ? parent.width - 48 : 420)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 20
    title: configuration.title

    onIsPresentedChanged: isPresented ? open() : close()
    Component.onCompleted: if (isPresented) open()
    onAboutToShow: {
        const focused = parent ? parent.Window.activeFocusItem : null
        opener = focused && focused instanceof T.Control ? focused : null
        openerFocusReason = opener ? opener.focusReason : Qt.OtherFocusReason
    }
    onClosed: {
        dismissed()
        if (opener && opener.visible && opener.enabled)
            opener.forceActiveFocus(openerFocusReason)
        opener = null
    }
    // Given as by Tab, so that the first button shows that it has the keyboard.
    onOpened: {
        const first = buttons.itemAt(0)
        if (first && first.item)
            first.item.forceActiveFocus(Qt.TabFocusReason)
    }
    focus: true

    T.Overlay.modal: Rectangle {
        color: "#59000000"
    }

    background: Rectangle {
        radius: 10
        color: AssetCatalog.color("Background", dialog.dark)
        border.width: 1
        border.color: AssetCatalog.color("BorderSecondary", dialog.dark)
    }

    contentItem: Column {
        spacing: 16

        Text {
            objectName: "confirmation-dialog-title"
            width: parent.width
            text: dialog.configuration.title
            wrapMode: Text.Wrap
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: SystemColors.label
        }

        // The title is the dialog's name; the message is read as the dialog's text.
        StaticText {
            objectName: "confirmation-dialog-message"
            width: parent.width
            text: dialog.configuration.message
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: SystemColors.label
        }

        Row {
            anchors.right: parent.right
            spacing: 12

            Repeater {
                id: buttons
                model: dialog.configuration.buttons

                delegate: Loader {
                    id: buttonLoader

                    required property var modelData
                    required property int index

                    sourceComponent: modelData.isCancel ? secondaryButton : primaryButton

                    Component {
                        id: primaryButton
                        QuorvelPrimaryButtonStyle {
                            objectName: "confirmation-dialog-button-" + buttonLoader.index
                            text: buttonLoader.modelData.title
                            onClicked: dialog.choose(buttonLoader.modelData)
                        }
                    }

                    Component {
                        id: secondaryButton
                        QuorvelSecondaryButtonStyle {
                            objectName: "confirmation-dialog-button-" + buttonLoader.index
                            text: buttonLoader.modelData.title
                            onClicked: dialog.choose(buttonLoader.modelData)
                        }
                    }
                }
            }
        }
    }
}
