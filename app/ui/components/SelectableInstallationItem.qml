import QtQuick
import QVInstaller.Components

// A card with a check box at its trailing end. A click on the check box or anywhere else on the
// card asks once, through `selectedEdited`, for `selected` to flip; the owner writes its Boolean
// and `selected` follows it. An unavailable item ignores clicks. While the pointer is over an item
// that is already installed or unavailable, a popover below the check box says why, and the item
// is drawn above every other.
Item {
    id: item

    property installationItemConfiguration configuration
    property int availability: OptionAvailability.Available
    property bool selected
    readonly property bool hovered: hover.hovered

    // The owner's Boolean should become `selected`.
    signal selectedEdited(bool selected)

    readonly property string popoverKey: availability === OptionAvailability.AlreadyInstalled ? "already_installed"
                                       : availability === OptionAvailability.Unavailable ? "unavailable_on_computer"
                                       : ""

    function toggle() {
        selectedEdited(!selected)
    }

    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight
    z: hovered ? Number.POSITIVE_INFINITY : 0

    HoverHandler {
        id: hover
    }

    MouseArea {
        anchors.fill: parent
        enabled: item.availability !== OptionAvailability.Unavailable
        onClicked: item.toggle()
    }

    InstallationItem {
        id: card
        anchors.fill: parent
        configuration: item.configuration
        availability: item.availability
        selected: item.selected
        actionView: QuorvelCheckBox {
            objectName: "installation-item-toggle"
            checked: item.selected
            enabled: item.availability !== OptionAvailability.Unavailable
            Accessible.name: qsTrId(item.configuration.titleKey)
            // Why it cannot be chosen, or why it is chosen already, without hovering.
            Accessible.description: item.popoverKey === "" ? "" : qsTrId(item.popoverKey)
            onClicked: item.toggle()

            QVPopover {
                objectName: "installation-item-popover"
                isShown: item.hovered && item.availability !== OptionAvailability.Available
                descriptionKey: item.popoverKey
            }
        }
    }
}
