import QtQuick

// An indeterminate circular progress indicator: twelve spokes whose brightness turns around the
// centre. Drawn from plain items, so that the splash needs nothing beyond Qt Quick itself.
Item {
    id: root

    property color color: "#8E8E93"
    readonly property int spokes: 12

    implicitWidth: 32
    implicitHeight: 32
    Accessible.role: Accessible.Animation

    Item {
        id: wheel
        anchors.fill: parent

        Repeater {
            model: root.spokes

            Rectangle {
                required property int index
                x: (wheel.width - width) / 2
                y: 0
                width: Math.max(2, wheel.width / 12)
                height: wheel.height * 0.28
                radius: width / 2
                color: root.color
                opacity: 1 - index / root.spokes * 0.85
                transform: Rotation {
                    origin.x: width / 2
                    origin.y: wheel.height / 2
                    angle: -index * 360 / root.spokes
                }
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
