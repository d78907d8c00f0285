import QtQuick
import QVInstaller.Components

// Draws its content unchanged, below every earlier element of the same container (order 0 is
// drawn above order 1, and so on), so that a popover reaching out of an element stays above the
// elements that follow it.
Item {
    id: wrapper

    property int order
    default property Item content

    z: -order
    implicitWidth: content ? content.implicitWidth : 0
    implicitHeight: content ? content.implicitHeight : 0

    onContentChanged: {
        if (content) {
            content.parent = wrapper
            content.anchors.fill = wrapper
        }
    }
}
