import QtQuick
import QtTest
import QVInstaller
import PageTests

// A test case that shows one page of a real main-window model, in a window of the smallest size.
TestCase {
    id: testCase

    property var windowModel: null
    property var page: null

    when: windowShown
    width: 720
    height: 536

    Component {
        id: modelComponent
        MainWindowModel {}
    }

    // A new main-window model on the services as configured, once its start-up detection has ended.
    function makeModel() {
        windowModel = createTemporaryObject(modelComponent, testCase)
        tryVerify(() => windowModel.setupFinished, 5000, "start-up detection ended")
        return windowModel
    }

    function showPage(url, properties) {
        const component = Qt.createComponent(url)
        verify(component.status === Component.Ready, component.errorString())
        page = createTemporaryObject(component, testCase, Object.assign({ width: testCase.width, height: testCase.height }, properties))
        verify(page !== null)
        return page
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

    function named(name) {
        const found = findNamed(page, name)
        verify(found !== null, "no item named " + name)
        return found
    }

    // Keeps a picture of the page in the light and the dark appearance.
    function screenshot(name) {
        const folder = PageTestServices.artefactsFolder()
        if (folder === "")
            return
        for (const dark of [false, true]) {
            PageTestServices.setDarkAppearance(dark)
            waitForRendering(page)
            const image = grabImage(page)
            image.save(folder + "/" + name + (dark ? "-dark" : "-light") + ".png")
        }
        PageTestServices.setDarkAppearance(false)
    }

    function cleanup() {
        page = null
        windowModel = null
        PageTestServices.reset()
    }
}
