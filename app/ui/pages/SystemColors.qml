pragma Singleton
import QtQuick
import QVInstaller.Components

// The desktop's own text colour, which the asset catalog does not hold: near-black on light, near-white
// on dark.
QtObject {
    readonly property color label: AssetCatalog.dark ? "#D9FFFFFF" : "#D9000000"
}
