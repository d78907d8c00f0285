import QtQuick
import QtQuick.Layouts
import QVInstaller
import QVInstaller.Components

// Shown when the administrator right was not given for an installation for all users: try again
// for all users, or install for the current user only.
Item {
    id: page

    required property QtObject model

    objectName: "authorization-error-page"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        Item { Layout.fillHeight: true }

        Image {
            Layout.alignment: Qt.AlignHCenter
            source: AssetCatalog.imageUrl("Error")
        }

        PageTitle {
            Layout.fillWidth: true
            text: qsTrId("could_not_install_for_all_users")
            color: SystemColors.label
        }

        PageParagraph {
            objectName: "authorization-error-body"
            Layout.fillWidth: true
            text: qsTrId("authorization_not_given_text")
        }

        QuorvelPrimaryButtonStyle {
            objectName: "authorization-error-retry-button"
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("try_again_with_administrator_account")
            onClicked: page.model.retryForAllUsers()
        }

        QuorvelSecondaryButtonStyle {
            objectName: "authorization-error-current-user-button"
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("install_for_current_user_only")
            onClicked: page.model.retryForCurrentUser()
        }

        Item { Layout.fillHeight: true }
    }
}
