import QtQuick

// A page's title: the system font at 20 points, medium weight, centred lines that wrap and are
// never cut.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    font.pixelSize: 20
    font.weight: Font.Medium
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
}
