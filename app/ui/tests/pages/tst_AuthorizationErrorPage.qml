import QtQuick
import QtTest
import QVInstaller
import PageTests

PageTestCase {
    name: "AuthorizationErrorView"

    readonly property string pageUrl: "qrc:/QVInstaller/pages/AuthorizationErrorView.qml"

    function test_a_refused_right_leads_here_and_each_button_retries_in_its_domain_data() {
        return [
            { tag: "all users", button: "authorization-error-retry-button", domain: "systemDomain" },
            { tag: "current user", button: "authorization-error-current-user-button", domain: "userDomain" },
        ]
    }

    function test_a_refused_right_leads_here_and_each_button_retries_in_its_domain(data) {
        PageTestServices.refuseAuthorization()
        PageTestServices.setInstalledBrowsers(["com.google.Chrome"])
        makeModel()
        const configuration = windowModel.installationConfigurationModel
        configuration.installGlobally = true
        configuration.installationOptions = 1
        configuration.startInstallation()
        const installing = showPage("qrc:/QVInstaller/pages/InstallingPageView.qml", { model: windowModel.installingPageModel })
        tryCompare(windowModel, "installationState", 1, 10000)

        showPage(pageUrl, { model: windowModel.authorizationErrorModel })
        screenshot("authorization-error")
        mouseClick(named(data.button))
        compare(windowModel.installationDomain, data.domain)
        compare(windowModel.installationState, 2)
    }

    function test_the_page_can_show_again_with_the_same_choices() {
        makeModel()
        for (let showing = 0; showing < 2; ++showing) {
            showPage(pageUrl, { model: windowModel.authorizationErrorModel })
            verify(named("authorization-error-retry-button").enabled)
            verify(named("authorization-error-current-user-button").enabled)
        }
    }

    function test_the_keyboard_reaches_both_choices_and_takes_them_data() {
        return [
            { tag: "Return on all users", button: "Try again with an administrator account", key: Qt.Key_Return, domain: "systemDomain" },
            { tag: "Space on all users", button: "Try again with an administrator account", key: Qt.Key_Space, domain: "systemDomain" },
            { tag: "Return on current user", button: "Install for current user only", key: Qt.Key_Return, domain: "userDomain" },
            { tag: "Space on current user", button: "Install for current user only", key: Qt.Key_Space, domain: "userDomain" },
        ]
    }

    function test_the_keyboard_reaches_both_choices_and_takes_them(data) {
        makeModel()
        showPage(pageUrl, { model: windowModel.authorizationErrorModel })
        compare(tabChain(), ["Try again with an administrator account", "Install for current user only"])
        tabTo(data.button)
        keyClick(data.key)
        compare(windowModel.installationDomain, data.domain)
        compare(windowModel.installationState, 2)
    }

    function test_its_paragraph_is_centred_as_a_block_with_its_lines_at_its_leading_edge() {
        makeModel()
        showPage(pageUrl, { model: windowModel.authorizationErrorModel })
        waitForItemPolished(page)
        verifyParagraphAlignment(named("authorization-error-body"))
    }
}
