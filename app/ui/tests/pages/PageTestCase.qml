import QtQuick
import QtTest
import QVInstaller
import QVInstaller.Components
import PageTests
import "../../components/tests/screenshots.js" as Screenshots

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

    // What the page is shown on: the window's background, on the test window's own content (a test
    // case is never visible itself).
    Rectangle {
        id: stage
        parent: testCase.Window.contentItem
        width: testCase.width
        height: testCase.height
        color: AssetCatalog.color("Background", AssetCatalog.dark)
    }

    // A new main-window model on the services as configured, once its start-up detection has ended.
    function makeModel() {
        windowModel = createTemporaryObject(modelComponent, testCase)
        tryVerify(() => windowModel.setupFinished, 5000, "start-up detection ended")
        return windowModel
    }

    // Shows the page in place of the one shown before, as the main window does.
    function showPage(url, properties) {
        if (page)
            page.destroy()
        const component = Qt.createComponent(url)
        verify(component.status === Component.Ready, component.errorString())
        page = createTemporaryObject(component, stage, Object.assign({ width: stage.width, height: stage.height }, properties))
        verify(page !== null)
        return page
    }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        // `data` holds an item's children and its other objects, dialogs among them.
        const objects = item.data ?? []
        for (let i = 0; i < objects.length; ++i) {
            const found = findNamed(objects[i], name)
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

    // The button at `index` of a shown confirmation dialog.
    function dialogButton(dialog, index) {
        const button = findNamed(dialog.contentItem, "confirmation-dialog-button-" + index)
        verify(button !== null, "the dialog has no button " + index)
        return button
    }

    // Keeps a picture of the window in each appearance, once every text of the page (or of the
    // given items, such as a dialog over the page) stands out from what it is drawn on.
    function screenshot(name, textRoots) {
        Screenshots.shoot(testCase, stage, name, textRoots ?? [page])
    }

    function cleanup() {
        // The page goes before the model it shows.
        if (page)
            page.destroy()
        wait(0)
        page = null
        windowModel = null
        PageTestServices.reset()
        testDesktop.preferDark(false)
    }
}
