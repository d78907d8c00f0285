import QtQuick
import QtQuick.Layouts
import QVInstaller
import QVInstaller.Components

// One selectable card per installable browser, in the known browsers' order: as many columns of at
// least 330 points as fit, 12 points apart. Each card shows whether its browser is installed, whether
// its extension already is, and whether it is the default browser; its check box reads and writes
// the model's selected options.
GridLayout {
    id: grid

    required property QtObject model

    readonly property int minimumColumnWidth: 330
    readonly property var browsers: [
        { name: "Chrome", option: 1, image: "Chrome", titleKey: "chrome", descriptionKey: "quorvel_ext_chrome", bundleIdentifier: "com.google.Chrome" },
        { name: "Edge", option: 2, image: "Edge", titleKey: "edge", descriptionKey: "quorvel_ext_edge", bundleIdentifier: "com.microsoft.edgemac" },
        { name: "Firefox", option: 4, image: "Firefox", titleKey: "firefox", descriptionKey: "quorvel_ext_firefox", bundleIdentifier: "org.mozilla.firefox" },
    ]

    function availability(browser) {
        if (model.optionsOfNotInstalledBrowsers & browser.option)
            return OptionAvailability.Unavailable
        if (model.extensionsInstalled & browser.option)
            return OptionAvailability.AlreadyInstalled
        return OptionAvailability.Available
    }

    function configuration(browser) {
        let badge = undefined
        if (model.defaultBrowser === browser.bundleIdentifier)
            badge = Configurations.badge("BadgeInformation", "your_default", "BadgeInformationForeground", "BadgeInformationBackground")
        if (model.extensionsInstalled & browser.option)
            badge = Configurations.badge("BadgeAccount", "installed", "BadgeNeutralForeground", "BadgeNeutralBackground")
        return Configurations.installationItem(browser.image, browser.titleKey, browser.descriptionKey, badge)
    }

    function select(option, selected) {
        const options = model.installationOptions
        const changed = selected ? (options | option) : (options & ~option)
        if (changed !== options)
            model.installationOptions = changed
    }

    // The page is 672 to 802 points wide inside its padding: two columns of at least 330 points
    // always fit, and a third never does.
    columns: 2
    columnSpacing: 12

    Repeater {
        model: grid.browsers

        ReverseZIndexWrappedView {
            required property var modelData
            required property int index

            order: index
            Layout.fillWidth: true
            Layout.minimumWidth: grid.minimumColumnWidth
            Layout.preferredWidth: grid.minimumColumnWidth

            SelectableInstallationItem {
                objectName: "installation-item-container-" + modelData.name
                configuration: grid.configuration(modelData)
                availability: grid.availability(modelData)
                selected: (grid.model.installationOptions & modelData.option) !== 0
                onSelectedEdited: selected => grid.select(modelData.option, selected)
            }
        }
    }
}
