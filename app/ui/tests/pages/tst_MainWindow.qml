import QtQuick
import QtTest
import QVInstaller
import PageTests

PageTestCase {
    id: testCase
    name: "MainWindow"

    function test_the_window_opens_at_its_minimum_and_stays_within_its_bounds() {
        const component = Qt.createComponent("qrc:/QVInstaller/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        const window = createTemporaryObject(component, testCase, { title: "Quorvel Installer" })
        compare(window.objectName, "main-window")
        compare(window.width, 720)
        compare(window.height, 536)
        compare(window.minimumWidth, 720)
        compare(window.maximumWidth, 850)
        compare(window.minimumHeight, 536)
        compare(window.maximumHeight, 584)
    }

    function test_the_splash_shows_until_detection_ends_then_the_page_of_the_state() {
        PageTestServices.setInstalledBrowsers(["com.google.Chrome"])
        showPage("qrc:/QVInstaller/MainWindow.qml", {})
        const splash = named("splash")
        verify(splash.visible)
        verify(findNamed(page, "installation-configuration-page") === null)
        screenshot("splash")

        tryVerify(() => findNamed(page, "installation-configuration-page") !== null, 5000)
        verify(!splash.visible)
    }
}
