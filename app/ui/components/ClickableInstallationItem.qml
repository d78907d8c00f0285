import QtQuick
import QVInstaller.Components
import QtQuick.Layouts

// A card with a store button at its trailing end; a click on the button or anywhere else on the
// item emits `clicked` once. The item is at most 72 points high; a card whose content needs more
// stays centred on it.
Item {
    id: item

    property installationItemConfiguration configuration

    signal clicked()

    implicitWidth: card.implicitWidth
    implicitHeight: 72
    Layout.maximumHeight: 72

    MouseArea {
        anchors.fill: parent
        onClicked: item.clicked()
    }

    InstallationItem {
        id: card
        width: item.width
        height: Math.max(item.height, implicitHeight)
        anchors.verticalCenter: item.verticalCenter
        configuration: item.configuration
        availability: OptionAvailability.Available
        selected: false
        actionView: QuorvelPrimaryButtonStyle {
            objectName: "installation-item-store-button"
            text: qsTrId("app_store")
            icon.source: AssetCatalog.imageUrl("ExternalLink")
            onClicked: item.clicked()
        }
    }
}
