import QtQuick
import QtQuick.Layouts
import QVInstaller
import QVInstaller.Components

// The first page: what can be installed, the options, whether for all users, the Safari
// extension's store page when Safari is the default browser, and the Install button.
Item {
    id: page

    required property QtObject model

    // Chrome, Edge and Firefox: none of them is installed.
    readonly property bool nothingInstalled: model.optionsOfNotInstalledBrowsers === 7
    readonly property bool safariIsDefault: model.defaultBrowser === "com.apple.Safari"

    objectName: "installation-configuration-page"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        PageTitle {
            objectName: "installation-configuration-title"
            Layout.fillWidth: true
            color: SystemColors.label
            linkColor: AssetCatalog.color("BorderInteractive", AssetCatalog.dark)
            textFormat: page.nothingInstalled && !page.safariIsDefault ? Text.StyledText : Text.PlainText
            text: page.nothingInstalled && !page.safariIsDefault ? PageTexts.zeroAvailableInstallationOptionsText
                                                                 : qsTrId("select_your_preferred_options")
            Accessible.name: page.nothingInstalled && !page.safariIsDefault ? qsTrId("no_installation_options_available")
                                                                            : qsTrId("select_your_preferred_options")
            onLinkActivated: link => PageTexts.openLink(link)

            HoverHandler {
                cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }

        ClickableInstallationItem {
            objectName: "installation-item-container-Safari"
            visible: page.safariIsDefault
            Layout.fillWidth: true
            Layout.bottomMargin: -12
            configuration: Configurations.installationItem("Safari", "safari", "quorvel_ext_safari",
                Configurations.badge("BadgeInformation", "your_default", "BadgeInformationForeground", "BadgeInformationBackground"))
            onClicked: page.model.openSafariExtensionPage()
        }

        InstallationOptionGrid {
            Layout.fillWidth: true
            model: page.model
        }

        QuorvelCheckBox {
            objectName: "installation-configuration-all-users-toggle"
            visible: !page.nothingInstalled
            Layout.fillWidth: true
            checked: page.model.installGlobally
            onClicked: page.model.installGlobally = !page.model.installGlobally
            text: qsTrId("install_for_all_users")
            Accessible.description: qsTrId("firefox_install_only_current_user")

            contentItem: Column {
                leftPadding: 4
                spacing: 4

                Text {
                    text: qsTrId("install_for_all_users")
                    font.pixelSize: 16
                    color: SystemColors.label
                }

                Text {
                    text: qsTrId("firefox_install_only_current_user")
                    color: SystemColors.label
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        QuorvelPrimaryButtonStyle {
            objectName: "installation-configuration-install-button"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: -12
            text: qsTrId("install")
            enabled: page.model.installationOptions !== 0 && !page.model.removingExtensions
            onClicked: page.model.installButtonClicked()
        }

        RowLayout {
            Layout.fillWidth: true

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12

                StaticText {
                    objectName: "installation-configuration-terms"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    text: PageTexts.termsOfServiceText
                    Accessible.name: qsTrId("terms_of_service_agreement")
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: AssetCatalog.color("ContentSecondary", AssetCatalog.dark)
                    linkColor: AssetCatalog.color("BorderInteractive", AssetCatalog.dark)
                    onLinkActivated: link => PageTexts.openLink(link)

                    HoverHandler {
                        cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                    }
                }

                StaticText {
                    objectName: "installation-configuration-copyright"
                    text: PageTexts.copyright
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: AssetCatalog.color("ContentDisabled", AssetCatalog.dark)
                }
            }
        }
    }

    ConfirmationDialog {
        objectName: "continue-installation-dialog"
        configuration: Configurations.continueInstallation(page.model.dialogMessage, () => page.model.continueButtonClicked())
        isPresented: page.model.showDialog
        onDismissed: page.model.showDialog = false
    }
}
