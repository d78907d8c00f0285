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

    function test_the_keyboard_reaches_the_action_and_takes_it_data() {
        return [
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Space", key: Qt.Key_Space },
        ]
    }

    function test_the_keyboard_reaches_the_action_and_takes_it(data) {
        showAllSet(2, "com.google.Chrome")
        compare(tabChain(), ["Close"])
        keyClick(data.key)
        tryVerify(() => PageTestServices.terminations() === 1)
    }

    function test_the_close_confirmation_takes_the_keyboard_data() {
        return [
            { tag: "Return on Go back", tabs: 0, key: Qt.Key_Return, closed: false },
            { tag: "Space on Go back", tabs: 0, key: Qt.Key_Space, closed: false },
            { tag: "Return on Close anyway", tabs: 1, key: Qt.Key_Return, closed: true },
            { tag: "Space on Close anyway", tabs: 1, key: Qt.Key_Space, closed: true },
            { tag: "Escape", tabs: 0, key: Qt.Key_Escape, closed: false },
        ]
    }

    function test_the_close_confirmation_takes_the_keyboard(data) {
        const manager = showAllSet(4, "com.google.Chrome")
        const dialog = named("close-confirmation")
        tabTo("Open Quorvel in Firefox")
        manager.showAlert = true
        tryVerify(() => dialog.opened)
        compare(controlName(focused()), "Go back")
        for (const name of ["Close anyway", "Go back"]) {
            keyClick(Qt.Key_Tab)
            compare(controlName(focused()), name)
        }
        for (let tab = 0; tab < data.tabs; ++tab)
            keyClick(Qt.Key_Tab)
        verifyFocusShown(focused())
        keyClick(data.key)
        tryVerify(() => !manager.showAlert)
        compare(PageTestServices.trackedEvents().indexOf("Installer Closed") >= 0, data.closed)
        // The page stays: the keyboard is back on its action, ringed as Tab left it.
        if (!data.closed) {
            compare(controlName(focused()), "Open Quorvel in Firefox")
            verifyFocusShown(focused())
        }
    }

    function test_each_description_is_centred_as_a_block_with_its_lines_at_its_leading_edge_data() {
        return test_each_configuration_shows_its_button_and_arms_the_close_confirmation_data()
    }

    function test_each_description_is_centred_as_a_block_with_its_lines_at_its_leading_edge(data) {
        showAllSet(data.options, data.defaultBrowser)
        waitForItemPolished(page)
        verifyParagraphAlignment(named("all-set-description"))
    }
}
