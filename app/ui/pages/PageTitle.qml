import QtQuick
import QVInstaller.Components

// A page's title: the system font at 20 points, medium weight, centred lines that wrap and are
// never cut.
StaticText {
    font.pixelSize: 20
    font.weight: Font.Medium
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
}
