import QtQuick
import QtTest
import QVInstaller
import QVInstaller.Components
import PageTests

PageTestCase {
    name: "InstallationConfigurationPage"

    readonly property string chrome: "com.google.Chrome"
    readonly property string edge: "com.microsoft.edgemac"
    readonly property string firefox: "org.mozilla.firefox"
    readonly property string safari: "com.apple.Safari"
    readonly property string pageUrl: "qrc:/QVInstaller/pages/InstallationConfigurationPage.qml"

    function show(installed, defaultBrowser) {
        PageTestServices.setInstalledBrowsers(installed)
        PageTestServices.setDefaultBrowser(defaultBrowser)
        makeModel()
        return showPage(pageUrl, { model: windowModel.installationConfigurationModel })
    }

    function card(name) {
        return named("installation-item-container-" + name)
    }

    function test_visibility_data() {
        return [
            { tag: "nothing installed, no default", installed: [], defaultBrowser: "", noOptionsTitle: true, safariItem: false, toggle: false },
            { tag: "nothing installed, Chrome default", installed: [], defaultBrowser: chrome, noOptionsTitle: true, safariItem: false, toggle: false },
            { tag: "nothing installed, other default", installed: [], defaultBrowser: "org.example.browser", noOptionsTitle: true, safariItem: false, toggle: false },
            { tag: "nothing installed, Safari default", installed: [], defaultBrowser: safari, noOptionsTitle: false, safariItem: true, toggle: false },
            { tag: "Chrome installed, Safari default", installed: [chrome], defaultBrowser: safari, noOptionsTitle: false, safariItem: true, toggle: true },
            { tag: "Chrome installed, no default", installed: [chrome], defaultBrowser: "", noOptionsTitle: false, safariItem: false, toggle: true },
            { tag: "all installed, Firefox default", installed: [chrome, edge, firefox], defaultBrowser: firefox, noOptionsTitle: false, safariItem: false, toggle: true },
        ]
    }

    function test_visibility(data) {
        show(data.installed, data.defaultBrowser)
        const title = named("installation-configuration-title")
        compare(title.text.indexOf("None of the supported browsers") >= 0, data.noOptionsTitle)
        if (!data.noOptionsTitle)
            compare(title.text, "Select your preferred options")
        compare(card("Safari").visible, data.safariItem)
        compare(named("installation-configuration-all-users-toggle").visible, data.toggle)
        for (const name of ["Chrome", "Edge", "Firefox"])
            verify(card(name).visible)
        verify(named("installation-configuration-install-button").visible)
        verify(named("installation-configuration-terms").visible)
    }

    // Where an element is drawn, in the page's coordinates; a card is drawn by its border, which may
    // reach beyond the frame it is laid out in.
    function drawnRect(item) {
        const drawn = findNamed(item, "installation-item-border") ?? item
        return drawn.mapToItem(page, 0, 0, drawn.width, drawn.height)
    }

    function test_the_page_fits_the_smallest_window_without_overlaps_data() {
        return test_visibility_data()
    }

    function test_the_page_fits_the_smallest_window_without_overlaps(data) {
        show(data.installed, data.defaultBrowser)
        compare(page.width, 720)
        compare(page.height, 536)
        waitForItemPolished(page)
        const names = ["installation-configuration-title", "installation-item-container-Safari",
                       "installation-item-container-Chrome", "installation-item-container-Edge",
                       "installation-item-container-Firefox", "installation-configuration-all-users-toggle",
                       "installation-configuration-install-button", "installation-configuration-terms",
                       "installation-configuration-copyright"]
        const shown = names.filter(name => named(name).visible).map(name => ({ name: name, rect: drawnRect(named(name)) }))
        for (const element of shown) {
            const r = element.rect
            verify(r.x >= 0 && r.y >= 0 && r.x + r.width <= page.width && r.y + r.height <= page.height,
                   element.name + " at " + r + " leaves the window")
        }
        for (let i = 0; i < shown.length; ++i) {
            for (let j = i + 1; j < shown.length; ++j) {
                const a = shown[i].rect
                const b = shown[j].rect
                const apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y
                verify(apart, shown[i].name + " at " + a + " overlaps " + shown[j].name + " at " + b)
            }
        }
    }

    function test_the_no_options_title_links_its_link_text_to_the_download_page() {
        show([], "")
        const title = named("installation-configuration-title")
        verify(title.text.indexOf('<a href="https://quorvel.com/download">download page</a>') >= 0, title.text)
        for (const name of ["Chrome", "Edge", "Firefox"])
            compare(card(name).availability, OptionAvailability.Unavailable)
        compare(named("installation-configuration-install-button").enabled, windowModel.installationConfigurationModel.installationOptions !== 0)
        screenshot("configuration-no-browser")

        title.linkActivated("https://quorvel.com/download")
        compare(PageTestServices.openedUrls(), ["https://quorvel.com/download"])
    }

    function test_the_footer_links_both_legal_pages_and_shows_the_copyright() {
        show([chrome], chrome)
        const terms = named("installation-configuration-terms").text
        verify(terms.indexOf('<a href="https://www.quorvel.com/legal-center/terms-of-service/personal">Terms of Service</a>') >= 0, terms)
        verify(terms.indexOf('<a href="https://www.quorvel.com/legal-center/privacy-notice">Privacy Notice</a>') >= 0, terms)
        compare(named("installation-configuration-copyright").text, "(c)")
    }

    function test_cards_show_availability_and_badges_data() {
        return [
            { tag: "default Chrome without extension", installed: [chrome, edge], defaultBrowser: chrome, descriptors: [],
              chrome: [OptionAvailability.Available, "your_default"], edge: [OptionAvailability.Available, ""], firefox: [OptionAvailability.Unavailable, ""] },
            { tag: "default Chrome with extension", installed: [chrome, edge], defaultBrowser: chrome, descriptors: [chrome],
              chrome: [OptionAvailability.AlreadyInstalled, "installed"], edge: [OptionAvailability.Available, ""], firefox: [OptionAvailability.Unavailable, ""] },
            { tag: "missing default browser", installed: [chrome], defaultBrowser: edge, descriptors: [],
              chrome: [OptionAvailability.Available, ""], edge: [OptionAvailability.Unavailable, "your_default"], firefox: [OptionAvailability.Unavailable, ""] },
            { tag: "Safari default", installed: [chrome, edge, firefox], defaultBrowser: safari, descriptors: [],
              chrome: [OptionAvailability.Available, ""], edge: [OptionAvailability.Available, ""], firefox: [OptionAvailability.Available, ""] },
        ]
    }

    function test_cards_show_availability_and_badges(data) {
        for (const browser of data.descriptors)
            PageTestServices.installDescriptor(browser, 1)
        show(data.installed, data.defaultBrowser)
        const expected = { Chrome: data.chrome, Edge: data.edge, Firefox: data.firefox }
        for (const name in expected) {
            compare(card(name).availability, expected[name][0], name)
            const badge = card(name).configuration.badgeConfiguration
            compare(badge ? badge.labelKey : "", expected[name][1], name)
        }
    }

    function test_cards_sit_in_two_columns_in_the_known_order() {
        show([chrome, edge, firefox], chrome)
        const chromeCard = card("Chrome"), edgeCard = card("Edge"), firefoxCard = card("Firefox")
        const chromeAt = chromeCard.mapToItem(page, 0, 0), edgeAt = edgeCard.mapToItem(page, 0, 0), firefoxAt = firefoxCard.mapToItem(page, 0, 0)
        compare(chromeAt.y, edgeAt.y)
        verify(firefoxAt.y > chromeAt.y)
        compare(firefoxAt.x, chromeAt.x)
        compare(edgeAt.x - (chromeAt.x + chromeCard.width), 12)
        verify(chromeCard.width >= 330)
        screenshot("configuration")
    }

    function test_deselecting_everything_disables_install_and_selecting_enables_it() {
        show([chrome, edge], chrome)
        const model = windowModel.installationConfigurationModel
        const install = named("installation-configuration-install-button")
        for (const name of ["Chrome", "Edge"])
            if (card(name).selected)
                card(name).selectedEdited(false)
        compare(model.installationOptions, 0)
        verify(!install.enabled)
        card("Edge").selectedEdited(true)
        compare(model.installationOptions, 2)
        verify(install.enabled)
        card("Edge").selectedEdited(true)
        compare(model.installationOptions, 2)
        card("Chrome").selectedEdited(false)
        compare(model.installationOptions, 2)
    }

    function test_an_unavailable_selected_card_keeps_its_switch_on() {
        show([chrome], "")
        const model = windowModel.installationConfigurationModel
        model.installationOptions = 4
        verify(card("Firefox").selected)
        compare(card("Firefox").availability, OptionAvailability.Unavailable)
    }

    function test_the_toggle_writes_install_for_all_users() {
        show([chrome], chrome)
        const model = windowModel.installationConfigurationModel
        const toggle = named("installation-configuration-all-users-toggle")
        const before = model.installGlobally
        compare(toggle.checked, before)
        mouseClick(toggle, 10, 10)
        compare(model.installGlobally, !before)
    }

    function test_the_safari_item_opens_the_store_page() {
        show([chrome], safari)
        card("Safari").clicked()
        compare(PageTestServices.openedUrls().length, 1)
        verify(PageTestServices.openedUrls()[0].indexOf("/us/app/quorvel-for-safari/id4817730295") >= 0)
        screenshot("configuration-safari")
    }

    function test_install_starts_the_installation() {
        show([chrome], chrome)
        const model = windowModel.installationConfigurationModel
        model.installGlobally = false
        model.installationOptions = 1
        mouseClick(named("installation-configuration-install-button"))
        compare(windowModel.installationOptions, 1)
        compare(windowModel.installationDomain, "userDomain")
        compare(windowModel.installationState, 2)
    }

    function test_deselecting_an_installed_extension_asks_and_cancel_changes_nothing() {
        PageTestServices.installDescriptor(chrome, 1)
        show([chrome, edge], chrome)
        const model = windowModel.installationConfigurationModel
        model.installGlobally = false
        model.installationOptions = 2
        mouseClick(named("installation-configuration-install-button"))
        const dialog = named("continue-installation-dialog")
        tryVerify(() => dialog.opened)
        compare(dialog.configuration.message, model.dialogMessage)
        compare(dialog.configuration.buttons.map(button => button.title), ["Continue", "Cancel"])
        screenshot("continue-installation-dialog", [dialog.contentItem])

        mouseClick(dialogButton(dialog, 1))
        tryVerify(() => !model.showDialog)
        verify(PageTestServices.descriptorExists(chrome, 1))
        compare(windowModel.installationState, 0)
        // The keyboard is back on Install, which the pointer gave it: no ring.
        const install = named("installation-configuration-install-button")
        verify(install.activeFocus)
        verify(!install.visualFocus)
    }

    function test_continue_removes_the_deselected_extension_then_starts_the_installation() {
        PageTestServices.installDescriptor(chrome, 1)
        show([chrome, edge], chrome)
        const model = windowModel.installationConfigurationModel
        model.installGlobally = false
        model.installationOptions = 2
        mouseClick(named("installation-configuration-install-button"))
        const dialog = named("continue-installation-dialog")
        tryVerify(() => dialog.opened)

        mouseClick(dialogButton(dialog, 0))
        tryVerify(() => !model.showDialog)
        tryCompare(windowModel, "installationState", 2)
        verify(!PageTestServices.descriptorExists(chrome, 1))
    }

    function test_tab_reaches_every_enabled_control_in_order_and_shows_it() {
        show([chrome, edge], safari)
        windowModel.installationConfigurationModel.installationOptions = 1
        // Firefox is not installed: its check box is disabled, and the keyboard passes it by.
        compare(tabChain(), ["App Store", "Chrome", "Edge", "Install for all users", "Install"])
        tabTo("Chrome")
        screenshot("configuration-keyboard-on-chrome")
    }

    function test_space_and_return_act_on_the_control_that_has_the_keyboard_data() {
        const rows = []
        const controls = [
            { control: "Chrome", acted: before => windowModel.installationConfigurationModel.installationOptions === (before.options ^ 1) },
            { control: "Install for all users", acted: before => windowModel.installationConfigurationModel.installGlobally === !before.installGlobally },
            { control: "App Store", acted: before => PageTestServices.openedUrls().length === before.opened + 1 },
            { control: "Install", acted: () => windowModel.installationState === 2 },
        ]
        for (const row of controls)
            for (const key of [["Space", Qt.Key_Space], ["Return", Qt.Key_Return], ["Enter", Qt.Key_Enter]])
                rows.push(Object.assign({ tag: row.control + ", " + key[0], key: key[1] }, row))
        return rows
    }

    function test_space_and_return_act_on_the_control_that_has_the_keyboard(data) {
        show([chrome, edge], safari)
        const model = windowModel.installationConfigurationModel
        model.installGlobally = false
        model.installationOptions = 2
        const before = { options: model.installationOptions, installGlobally: model.installGlobally,
                         opened: PageTestServices.openedUrls().length }
        tabTo(data.control)
        keyClick(data.key)
        verify(data.acted(before), data.control + " did not act")
    }

    function test_the_continue_dialog_takes_the_keyboard_and_keeps_it_data() {
        return [
            { tag: "Return on Continue", tabs: 0, key: Qt.Key_Return, removed: true },
            { tag: "Space on Continue", tabs: 0, key: Qt.Key_Space, removed: true },
            { tag: "Return on Cancel", tabs: 1, key: Qt.Key_Return, removed: false },
            { tag: "Space on Cancel", tabs: 1, key: Qt.Key_Space, removed: false },
            { tag: "Escape", tabs: 0, key: Qt.Key_Escape, removed: false },
        ]
    }

    function test_the_continue_dialog_takes_the_keyboard_and_keeps_it(data) {
        PageTestServices.installDescriptor(chrome, 1)
        show([chrome, edge], chrome)
        const model = windowModel.installationConfigurationModel
        model.installGlobally = false
        model.installationOptions = 2
        tabTo("Install")
        keyClick(Qt.Key_Return)
        const dialog = named("continue-installation-dialog")
        tryVerify(() => dialog.opened)
        // The first button has the keyboard, and Tab goes round the dialog's buttons only.
        compare(controlName(focused()), "Continue")
        verifyFocusShown(focused())
        for (const name of ["Cancel", "Continue"]) {
            keyClick(Qt.Key_Tab)
            compare(controlName(focused()), name)
        }
        for (let tab = 0; tab < data.tabs; ++tab)
            keyClick(Qt.Key_Tab)
        verifyFocusShown(focused())
        keyClick(data.key)
        tryVerify(() => !model.showDialog)
        tryCompare(windowModel, "installationState", data.removed ? 2 : 0)
        compare(PageTestServices.descriptorExists(chrome, 1), !data.removed)
        // Dismissed, the dialog gives the keyboard back to Install, ringed as Tab left it.
        if (!data.removed) {
            compare(controlName(focused()), "Install")
            verifyFocusShown(focused())
        }
    }

    function test_the_all_users_toggle_and_the_cards_draw_one_check_box() {
        show([chrome, edge], chrome)
        const model = windowModel.installationConfigurationModel
        const cardBox = findChild(card("Chrome"), "checkbox-indicator")
        const allUsersBox = findChild(named("installation-configuration-all-users-toggle"), "checkbox-indicator")
        for (const checked of [true, false]) {
            model.installationOptions = checked ? 1 : 0
            model.installGlobally = checked
            for (const appearance of testDesktop.appearances()) {
                showAppearance(appearance)
                verify(testDesktop.drawnAlike(cardBox, allUsersBox), (checked ? "checked, " : "cleared, ") + appearance.name)
            }
        }
        showAppearance(testDesktop.appearances()[0])
    }
}
