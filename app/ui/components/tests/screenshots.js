// Saves `item` as it is drawn on a light and on a dark desktop, as <name>-light.png and
// <name>-dark.png in the screenshot folder, then returns to light.
function shoot(testCase, item, name) {
    for (const appearance of ["light", "dark"]) {
        testDesktop.preferDark(appearance === "dark")
        let saved = false
        item.grabToImage(function (result) {
            saved = result.saveToFile(testDesktop.screenshotPath(name + "-" + appearance))
        })
        testCase.tryVerify(function () { return saved }, 5000, "screenshot " + name + "-" + appearance)
    }
    testDesktop.preferDark(false)
}
