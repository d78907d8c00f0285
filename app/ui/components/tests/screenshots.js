// The contrast every text needs against what it is drawn on: the usual bar for body text.
const minimumTextContrast = 4.5

// Takes the appearance and waits until the window draws in it: the application's connection has
// heard the desktop's setting, and the asset catalog follows it.
function show(testCase, appearance) {
    testCase.verify(testDesktop.showAppearance(appearance), "the test desktop has no session bus for its portal")
    testCase.tryVerify(() => testDesktop.announcedScheme === appearance.scheme && AssetCatalog.dark === appearance.dark,
                       5000, "the " + appearance.name + " appearance")
}

// Saves `item` as its window draws it (each grab draws the window afresh) in each of the test
// desktop's appearances, as <name>-<appearance>.png in the screenshot folder, once every text under
// each of `textRoots` (the item itself when none are given) stands out enough from what it is drawn
// on, and a screen reader hears it. Ends in the light appearance.
function shoot(testCase, item, name, textRoots) {
    const roots = textRoots ?? [item]
    for (const root of roots) {
        const unheard = testDesktop.unheardTexts(root)
        testCase.verify(unheard.length === 0, name + ": a screen reader does not hear " + unheard.join(", "))
    }
    const appearances = testDesktop.appearances()
    for (const appearance of appearances) {
        show(testCase, appearance)
        for (const root of roots) {
            const failures = testDesktop.lowContrastTexts(root, minimumTextContrast)
            testCase.verify(failures.length === 0, name + ", " + appearance.name + ": " + failures.join("; "))
        }
        testCase.verify(testDesktop.saveScreenshot(item, name + "-" + appearance.name), "screenshot " + name + "-" + appearance.name)
    }
    show(testCase, appearances[0])
}
