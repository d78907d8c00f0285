import QtQuick
import QtTest
import QVInstaller
import QVInstaller.Components
import PageTests

PageTestCase {
    name: "AllSetView"

    readonly property string pageUrl: "qrc:/QVInstaller/pages/AllSetView.qml"

    Component {
        id: windowManagerComponent
        WindowManager {}
    }

    // The all-set page after installing `options`, with the given default browser.
    function showAllSet(options, defaultBrowser) {
        PageTestServices.setInstalledBrowsers(["com.google.Chrome", "com.microsoft.edgemac", "org.mozilla.firefox"])
        PageTestServices.setDefaultBrowser(defaultBrowser)
        makeModel()
        windowModel.installationConfigurationModel.installationOptions = options
        windowModel.installationConfigurationModel.installGlobally = false
        windowModel.installationConfigurationModel.startInstallation()
        const manager = createTemporaryObject(windowManagerComponent, this)
        showPage(pageUrl, { model: windowModel.allSetModel, windowManager: manager })
        return manager
    }

    function test_each_configuration_shows_its_button_and_arms_the_close_confirmation_data() {
        return [
            { tag: "default browser", options: 1, defaultBrowser: "com.google.Chrome", action: "Open Quorvel in your default browser", secondary: false, armed: false },
            { tag: "close only", options: 2, defaultBrowser: "com.google.Chrome", action: "Close", secondary: true, armed: false },
            { tag: "Firefox only", options: 4, defaultBrowser: "com.google.Chrome", action: "Open Quorvel in Firefox", secondary: false, armed: true },
            { tag: "Firefox and others", options: 5, defaultBrowser: "com.google.Chrome", action: "Open Quorvel in Firefox", secondary: false, armed: true },
        ]
    }

    function test_each_configuration_shows_its_button_and_arms_the_close_confirmation(data) {
        const manager = showAllSet(data.options, data.defaultBrowser)
        const button = named("all-set-action-button")
        compare(button.text, data.action)
        compare(AllSetPageRules.isCloseOnly(windowModel.allSetModel), data.secondary)
        compare(manager.shouldPresentAlertBeforeClosing, data.armed)
        compare(PageTestServices.trackedEvents().filter(name => name === "Installation Completed").length, 1)
        screenshot("all-set-" + data.tag.replace(/ /g, "-"))
    }

    function test_the_close_confirmation_goes_back_or_closes_anyway() {
        const manager = showAllSet(4, "com.google.Chrome")
        const dialog = named("close-confirmation")
        manager.showAlert = true
        tryVerify(() => dialog.opened)
        compare(dialog.configuration.buttons.map(button => button.title), ["Go back", "Close anyway"])
        screenshot("close-confirmation", [dialog.contentItem])

        mouseClick(dialogButton(dialog, 0))
        tryVerify(() => !manager.showAlert)
        verify(PageTestServices.trackedEvents().indexOf("Installer Closed") < 0)

        manager.showAlert = true
        tryVerify(() => dialog.opened)
        mouseClick(dialogButton(dialog, 1))
        tryVerify(() => !manager.showAlert)
        const closed = PageTestServices.trackedEvents().indexOf("Installer Closed")
        verify(closed >= 0)
        compare(PageTestServices.trackedProperties()[closed], '{"source":"exitButton"}')
    }

    function test_the_action_button_runs_the_models_action() {
        showAllSet(2, "com.google.Chrome")
        mouseClick(named("all-set-action-button"))
        tryVerify(() => PageTestServices.terminations() === 1)
    }
}
