import QtQuick
import QVInstaller.Components

// The main action of a page. A disabled button keeps its disabled colour whatever the pointer does
// and is drawn at 70 % opacity.
QuorvelButton {
    labelColorName: "PrimaryButtonLabel"
    backgroundColorName: !enabled ? "PrimaryButtonBackgroundDisabled"
                       : down ? "PrimaryButtonBackgroundPressed"
                       : hovered ? "PrimaryButtonBackgroundHover"
                       : "PrimaryButtonBackgroundIdle"
    opacity: enabled ? 1.0 : 0.7
}
