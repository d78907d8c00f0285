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
        if (page) {
            page.destroy()
            // The page goes now, as the main window's page switch replaces it at once.
            wait(0)
        }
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

    // Shows the window in one of the test desktop's appearances.
    function showAppearance(appearance) {
        Screenshots.show(testCase, appearance)
    }

    // The control the keyboard acts on now.
    function focused() {
        return testCase.Window.activeFocusItem
    }

    // What a screen reader calls the control (Qt names controls after their text only while a
    // screen reader listens).
    function controlName(control) {
        return control.Accessible.name !== "" ? control.Accessible.name : control.text
    }

    // Presses Tab until the keyboard comes back to the first control it reached: the names of the
    // controls, in order. Each one has to show that it has the keyboard.
    function tabChain() {
        const names = []
        for (let presses = 0; presses < 20; ++presses) {
            keyClick(Qt.Key_Tab)
            const control = focused()
            verify(control !== null, "Tab reached nothing")
            if (names.length > 0 && controlName(control) === names[0])
                return names
            verifyFocusShown(control)
            names.push(controlName(control))
        }
        fail("Tab never came back to " + names[0])
    }

    // Presses Tab until the control named `name` has the keyboard.
    function tabTo(name) {
        for (let presses = 0; presses < 20; ++presses) {
            keyClick(Qt.Key_Tab)
            if (focused() && controlName(focused()) === name)
                return focused()
        }
        fail("Tab never reached " + name)
    }

    // The control shows a ring that stands out from the window's background (3 to 1 at least, as
    // any mark a user has to see) in every appearance.
    function verifyFocusShown(control) {
        const name = controlName(control)
        verify(control.visualFocus, name + " has the keyboard but does not show it")
        const ring = findChild(control, "focus-ring")
        verify(ring !== null && ring.visible, name + " shows no focus ring")
        for (const appearance of testDesktop.appearances()) {
            showAppearance(appearance)
            const drawn = testDesktop.drawnColor(ring, ring.border.width / 2, ring.height / 2)
            const contrast = testDesktop.contrast(drawn, AssetCatalog.color("Background", appearance.dark))
            verify(contrast >= 3, name + ", " + appearance.name + ": the ring stands out " + contrast.toFixed(2) + ":1")
        }
        showAppearance(testDesktop.appearances()[0])
    }

    // A paragraph with no alignment of its own, as the page draws it: every line starts at the same
    // edge, and the block of lines lies in the middle of the paragraph's width.
    function verifyParagraphAlignment(paragraph) {
        // The page's column places the paragraph.
        waitForItemPolished(paragraph.parent)
        // The stage lies at the window's origin, where a grab's coordinates are the window's.
        const image = grabImage(stage)
        const origin = paragraph.mapToItem(stage, 0, 0)
        const background = AssetCatalog.color("Background", AssetCatalog.dark)
        const ink = (x, y) => Math.abs(image.red(x, y) - background.r * 255) + Math.abs(image.green(x, y) - background.g * 255)
                              + Math.abs(image.blue(x, y) - background.b * 255) > 96
        const lines = paragraph.label.lineCount
        const lineHeight = paragraph.label.contentHeight / lines
        const starts = [], ends = []
        for (let line = 0; line < lines; ++line) {
            let first = paragraph.width, last = -1
            for (let y = Math.floor(line * lineHeight); y < Math.floor((line + 1) * lineHeight); ++y) {
                for (let x = 0; x < paragraph.width; ++x) {
                    if (ink(origin.x + x, origin.y + y)) {
                        first = Math.min(first, x)
                        last = Math.max(last, x)
                    }
                }
            }
            verify(last >= 0, "line " + line + " draws nothing")
            starts.push(first)
            ends.push(last)
        }
        verify(Math.max(...starts) - Math.min(...starts) <= 1, "the lines start at " + starts)
        const left = Math.min(...starts), right = paragraph.width - 1 - Math.max(...ends)
        verify(Math.abs(left - right) <= 2, "the block is not centred: " + left + " points left, " + right + " right")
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
