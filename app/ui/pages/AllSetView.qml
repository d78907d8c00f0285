import QtQuick
import QtQuick.Layouts
import QVInstaller
import QVInstaller.Components

// The last page: what was installed and the one way on. While Firefox still has to be finished in
// the browser, closing the window asks first.
Item {
    id: page

    required property QtObject model
    required property WindowManager windowManager

    readonly property var configuration: model.currentPageConfiguration()
    readonly property bool hasConfiguration: configuration.titleKey !== undefined

    objectName: "all-set-page"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24
        visible: page.hasConfiguration

        Item { Layout.fillHeight: true }

        Image {
            Layout.alignment: Qt.AlignHCenter
            source: page.configuration.image ?? ""
        }

        PageTitle {
            Layout.fillWidth: true
            text: page.hasConfiguration ? qsTrId(page.configuration.titleKey) : ""
            color: SystemColors.label
        }

        PageParagraph {
            objectName: "all-set-description"
            Layout.fillWidth: true
            text: page.hasConfiguration ? qsTrId(page.configuration.descriptionKey) : ""
        }

        Loader {
            Layout.alignment: Qt.AlignHCenter
            sourceComponent: AllSetPageRules.isCloseOnly(page.model) ? secondaryButton : primaryButton
        }

        Item { Layout.fillHeight: true }
    }

    Component {
        id: primaryButton
        QuorvelPrimaryButtonStyle {
            objectName: "all-set-action-button"
            text: page.hasConfiguration ? qsTrId(page.configuration.actionKey) : ""
            onClicked: page.model.performPrimaryAction()
        }
    }

    Component {
        id: secondaryButton
        QuorvelSecondaryButtonStyle {
            objectName: "all-set-action-button"
            text: page.hasConfiguration ? qsTrId(page.configuration.actionKey) : ""
            onClicked: page.model.performPrimaryAction()
        }
    }

    ConfirmationDialog {
        objectName: "close-confirmation"
        configuration: Configurations.closeConfirmation(() => page.windowManager.closeAnyway())
        isPresented: page.windowManager.showAlert
        onDismissed: page.windowManager.showAlert = false
    }

    Component.onCompleted: {
        if (AllSetPageRules.asksBeforeClosing(model))
            windowManager.shouldPresentAlertBeforeClosing = true
        AllSetPageRules.sendInstallationCompleted()
    }
}
