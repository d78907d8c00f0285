import QtQuick
import QVInstaller.Components

// A paragraph with no alignment of its own, in a page's centred column: it wraps to the width it is
// given, every line starts at its leading edge, and the paragraph, as wide as its longest line, sits
// in the middle of the column. A paragraph of one line is simply centred.
Item {
    id: paragraph

    property alias text: label.text
    readonly property alias label: label

    implicitWidth: label.implicitWidth
    implicitHeight: label.height

    StaticText {
        id: label
        width: Math.min(implicitWidth, paragraph.width)
        x: Math.round((paragraph.width - contentWidth) / 2)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        color: SystemColors.label
    }
}
