import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QVInstaller
import QVInstaller.Components

// Shown while the installation runs: the percentage and a bar, with a failure line that keeps its
// place and only becomes visible when the installation failed. Each showing starts a run.
Item {
    id: page

    required property QtObject model

    readonly property bool failed: model.installationSuccess === false
    readonly property color foreground: SystemColors.label

    objectName: "installing-page"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        Item { Layout.fillHeight: true }

        Image {
            Layout.alignment: Qt.AlignHCenter
            source: AssetCatalog.imageUrl("Hourglass")
        }

        PageTitle {
            Layout.fillWidth: true
            text: qsTrId("installing_quorvel")
            color: page.foreground
        }

        StaticText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTrId("installation_in_progress")
            color: page.foreground
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12

            StaticText {
                objectName: "installing-page-percentage"
                Layout.alignment: Qt.AlignHCenter
                text: PageTexts.percentage(page.model.progressValue)
                font.weight: Font.Medium
                color: page.foreground
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                // A determinate bar from 0 to 1: a screen reader reads its value and bounds.
                T.ProgressBar {
                    id: bar
                    objectName: "installing-page-progress-bar"
                    readonly property color tint: AssetCatalog.color(page.failed ? "BorderDanger" : "BorderInfo", AssetCatalog.dark)
                    Layout.fillWidth: true
                    implicitHeight: 6
                    from: 0
                    to: 1
                    value: page.model.progressValue
                    Accessible.name: qsTrId("installation_in_progress")

                    background: Rectangle {
                        radius: height / 2
                        color: AssetCatalog.color("BorderTertiary", AssetCatalog.dark)
                    }

                    contentItem: Item {
                        Rectangle {
                            width: parent.width * bar.position
                            height: parent.height
                            radius: height / 2
                            color: bar.tint
                        }
                    }
                }

                StaticText {
                    objectName: "installing-page-failure"
                    text: qsTrId("something_went_wrong")
                    color: AssetCatalog.color("BorderDanger", AssetCatalog.dark)
                    font.pixelSize: 12
                    opacity: page.failed ? 1 : 0
                }
            }
        }

        Item { Layout.fillHeight: true }
    }

    Component.onCompleted: model.startInstallation()
}
