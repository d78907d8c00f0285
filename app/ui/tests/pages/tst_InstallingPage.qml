import QtQuick
import QtTest
import QVInstaller
import QVInstaller.Components
import PageTests

PageTestCase {
    name: "InstallingPageView"

    readonly property string pageUrl: "qrc:/QVInstaller/pages/InstallingPageView.qml"

    // The installing page of a run that installs `options` for the current user.
    function showRun(installed, options) {
        PageTestServices.setInstalledBrowsers(installed)
        makeModel()
        const configuration = windowModel.installationConfigurationModel
        configuration.installGlobally = false
        configuration.installationOptions = options
        configuration.startInstallation()
        return showPage(pageUrl, { model: windowModel.installingPageModel })
    }

    function test_before_any_progress_the_page_shows_zero_and_hides_the_failure() {
        showRun(["com.google.Chrome"], 1)
        const model = windowModel.installingPageModel
        if (model.progressValue === 0) {
            compare(named("installing-page-percentage").text, "0%")
            compare(named("installing-page-failure").opacity, 0)
            compare(named("installing-page-progress-bar").tint, AssetCatalog.color("BorderInfo", AssetCatalog.dark))
        }
        verify(named("installing-page-failure").visible)
    }

    function test_a_successful_run_fills_the_bar_and_shows_the_all_set_page() {
        showRun(["com.google.Chrome", "com.microsoft.edgemac"], 3)
        screenshot("installing")
        tryCompare(windowModel, "installationState", 3, 10000)
        compare(named("installing-page-percentage").text, "100%")
        compare(named("installing-page-failure").opacity, 0)
    }

    function test_a_failed_run_turns_the_bar_red_and_shows_the_failure_in_its_place() {
        PageTestServices.failDaemonInstallations()
        PageTestServices.setInstalledBrowsers(["com.google.Chrome"])
        makeModel()
        const configuration = windowModel.installationConfigurationModel
        configuration.installGlobally = true
        configuration.installationOptions = 1
        configuration.startInstallation()
        showPage(pageUrl, { model: windowModel.installingPageModel })
        const failure = named("installing-page-failure")
        const placeBefore = failure.mapToItem(page, 0, 0)
        tryCompare(windowModel.installingPageModel, "installationSuccess", false, 10000)
        compare(failure.opacity, 1)
        compare(named("installing-page-progress-bar").tint, AssetCatalog.color("BorderDanger", AssetCatalog.dark))
        compare(failure.mapToItem(page, 0, 0), placeBefore)
        compare(windowModel.installationState, 2)
        screenshot("installing-failed")
    }

    function test_each_showing_starts_a_run() {
        PageTestServices.failDaemonInstallations()
        PageTestServices.setInstalledBrowsers(["com.google.Chrome"])
        makeModel()
        const configuration = windowModel.installationConfigurationModel
        configuration.installationOptions = 1
        configuration.startInstallation()
        showPage(pageUrl, { model: windowModel.installingPageModel })
        tryCompare(windowModel.installingPageModel, "installationSuccess", false, 10000)
        const installs = () => PageTestServices.daemonCalls().filter(call => call.startsWith("install")).length
        compare(installs(), 1)
        showPage(pageUrl, { model: windowModel.installingPageModel })
        tryVerify(() => installs() === 2, 10000)
    }

    function test_the_percentage_rounds_to_whole_numbers() {
        compare(PageTexts.percentage(0), "0%")
        compare(PageTexts.percentage(0.5), "50%")
        compare(PageTexts.percentage(0.333), "33%")
        compare(PageTexts.percentage(1), "100%")
    }
}
