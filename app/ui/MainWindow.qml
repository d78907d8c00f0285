import QtQuick
import QVInstaller
import QVInstaller.Components

// The window's content: the splash until start-up detection has finished, then the one page the
// installation state selects. Pages are loaded when first needed, so the splash shows without them;
// the model, its services and the detection come once the splash is on screen. The content is at
// most as large as the window's largest size, in the middle of a window that a window manager let
// grow larger; the background fills the whole window.
Item {
    id: root

    readonly property int minimumWidth: 720
    readonly property int maximumWidth: 850
    readonly property int minimumHeight: 536
    readonly property int maximumHeight: 584

    property MainWindowModel windowModel: null
    readonly property bool setupFinished: windowModel !== null && windowModel.setupFinished

    function showPage() {
        if (!setupFinished)
            return
        const state = windowModel.installationState
        pageLoader.setSource(PageSwitch.pageUrl(state), PageSwitch.pageProperties(state, windowModel, windowManager))
    }

    FirstFrame {
        window: root.Window.window
        onShownChanged: root.windowModel = windowModelComponent.createObject(root)
    }

    // The page changes once the model's operation that changed the state has returned, as a view
    // that redraws after its model does.
    Component {
        id: windowModelComponent

        MainWindowModel {
            onSetupFinishedChanged: Qt.callLater(root.showPage)
            onInstallationStateChanged: Qt.callLater(root.showPage)
        }
    }

    WindowManager {
        id: windowManager
    }

    Rectangle {
        anchors.fill: parent
        color: AssetCatalog.color("Background", AssetCatalog.dark)
    }

    Item {
        anchors.centerIn: parent
        width: Math.min(parent.width, root.maximumWidth)
        height: Math.min(parent.height, root.maximumHeight)

        Column {
            objectName: "splash"
            anchors.centerIn: parent
            spacing: 24
            visible: !root.setupFinished

            SvgImage {
                anchors.horizontalCenter: parent.horizontalCenter
                source: AssetCatalog.imageUrl("SplashScreenLogo")
            }

            CircularProgressIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                color: SystemColors.label
            }
        }

        Loader {
            id: pageLoader
            anchors.fill: parent
            visible: root.setupFinished
        }
    }

    Component.onCompleted: Qt.callLater(windowManager.becomeDelegateOfFirstWindow)
}
