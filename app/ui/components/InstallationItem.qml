import QtQuick
import QVInstaller.Components
import QtQuick.Layouts

// The card of one installation option: icon, title with an optional badge, a one-line description,
// and an action view at the trailing end. The border says whether the option is selected or
// unavailable (unavailability wins); the pointer over a card that is not unavailable makes it cast
// its hover shadow.
Item {
    id: card

    property installationItemConfiguration configuration
    property int availability: OptionAvailability.Available
    property bool selected
    property Item actionView

    readonly property bool unavailable: availability === OptionAvailability.Unavailable
    readonly property bool hovered: hover.hovered
    readonly property string borderColorName: unavailable ? "BorderTertiary" : selected ? "BorderInteractive" : "BorderSecondary"
    readonly property int borderWidth: selected && !unavailable ? 2 : 1

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 32

    Accessible.role: Accessible.Grouping
    Accessible.name: title.text

    onActionViewChanged: {
        if (actionView)
            actionView.parent = actionSlot
    }

    HoverHandler {
        id: hover
        enabled: !card.unavailable
    }

    HoveringBackgroundShadowModifier {
        objectName: "installation-item-background"
        anchors.fill: parent
        hovered: !card.unavailable && card.hovered
        shadowRadius: 5
        backgroundStyle: AssetCatalog.color("Background", AssetCatalog.dark)
    }

    Rectangle {
        objectName: "installation-item-border"
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: card.borderWidth
        border.color: AssetCatalog.color(card.borderColorName, AssetCatalog.dark)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        spacing: 12

        Image {
            objectName: "installation-item-icon"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: implicitWidth
            Layout.minimumHeight: implicitHeight
            source: card.configuration.imageUrl
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignTop
            // The filler between title and description keeps them apart; spacing around it as well
            // would make a card taller than its icon and the store item's 72 points.
            spacing: 0

            RowLayout {
                spacing: 8

                Text {
                    id: title
                    objectName: "installation-item-title"
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    // Layouts round to whole pixels; a fraction less would cut the title off.
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: qsTrId(card.configuration.titleKey)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: SystemColors.label
                }

                QVBadge {
                    Layout.alignment: Qt.AlignTop
                    visible: card.configuration.hasBadge
                    configuration: card.configuration.badgeConfiguration
                }

                Item {
                    Layout.fillWidth: true
                }
            }

            Item {
                Layout.fillHeight: true
            }

            StaticText {
                objectName: "installation-item-description"
                Layout.fillWidth: true
                text: qsTrId(card.configuration.descriptionKey)
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                color: SystemColors.label
            }
        }

        Item {
            id: actionSlot
            objectName: "installation-item-action"
            Layout.alignment: Qt.AlignTop
            implicitWidth: card.actionView ? card.actionView.implicitWidth : 0
            implicitHeight: card.actionView ? card.actionView.implicitHeight : 0
        }
    }
}
