import QtQuick
import QtTest
import QVInstaller
import PageTests

TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    function cleanup() {
        PageTestServices.reset()
    }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function test_the_window_opens_at_its_minimum_and_stays_within_its_bounds() {
        const component = Qt.createComponent("qrc:/QVInstaller/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        const window = createTemporaryObject(component, testCase, { title: "Quorvel Installer" })
        compare(window.width, 720)
        compare(window.height, 536)
        compare(window.minimumWidth, 720)
        compare(window.maximumWidth, 850)
        compare(window.minimumHeight, 536)
        compare(window.maximumHeight, 584)
    }

    function test_the_splash_shows_until_detection_ends_then_the_page_of_the_state() {
        PageTestServices.setInstalledBrowsers(["com.google.Chrome"])
        const component = Qt.createComponent("qrc:/QVInstaller/MainWindow.qml")
        verify(component.status === Component.Ready, component.errorString())
        const mainWindow = createTemporaryObject(component, testCase, { width: 720, height: 536 })
        const splash = findNamed(mainWindow, "splash")
        verify(splash.visible)
        verify(findNamed(mainWindow, "installation-configuration-page") === null)

        tryVerify(() => findNamed(mainWindow, "installation-configuration-page") !== null, 5000)
        verify(!splash.visible)
    }
}
