import QtQuick
import QVInstaller.Components

// An alternative action: outlined, and with no disabled look of its own.
QuorvelButton {
    labelColorName: "SecondaryButtonLabel"
    backgroundColorName: down ? "SecondaryButtonBackgroundPressed"
                       : hovered ? "SecondaryButtonBackgroundHover"
                       : "SecondaryButtonBackgroundIdle"
    borderColorName: "BorderSecondary"
}
