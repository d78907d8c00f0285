pragma Singleton
import QtQuick
import QVInstaller.Components

// The desktop's own colours, which the asset catalog does not hold, in the catalog's appearance:
// the text colour (near-black on light, near-white on dark) and the mark drawn on a selected
// control. Nothing in the window takes its colours from Qt's palette, which may be light on a dark
// desktop or dark on a light one.
QtObject {
    readonly property color label: AssetCatalog.dark ? "#D9FFFFFF" : "#D9000000"
    readonly property color selectedControlMark: "#FFFFFF"
}
