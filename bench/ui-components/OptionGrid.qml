import QtQuick
import QtQuick.Layouts
import QVInstaller.Components

// The option grid of the configuration page as the benchmark builds it: three selectable cards in
// two columns, each with a badge and its popover, earlier cards drawn above later ones.
GridLayout {
    width: 802
    columns: 2
    columnSpacing: 12

    Repeater {
        model: [
            {image: "Chrome", key: "chrome", availability: OptionAvailability.AlreadyInstalled, badge: "installed"},
            {image: "Edge", key: "edge", availability: OptionAvailability.Available, badge: "your_default"},
            {image: "Firefox", key: "firefox", availability: OptionAvailability.Unavailable, badge: "installed"},
        ]

        ReverseZIndexWrappedView {
            required property var modelData
            required property int index

            order: index
            Layout.fillWidth: true
            Layout.minimumWidth: 330

            SelectableInstallationItem {
                configuration: Configurations.installationItem(modelData.image, modelData.key, "quorvel_ext_" + modelData.key,
                    modelData.badge === "installed"
                        ? Configurations.badge("BadgeAccount", "installed", "BadgeNeutralForeground", "BadgeNeutralBackground")
                        : Configurations.badge("BadgeInformation", "your_default", "BadgeInformationForeground", "BadgeInformationBackground"))
                availability: modelData.availability
                selected: modelData.availability === OptionAvailability.AlreadyInstalled
            }
        }
    }
}
