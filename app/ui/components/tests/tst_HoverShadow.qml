import QtQuick
import QtTest
import QVInstaller.Components
import "screenshots.js" as Screenshots

// The hover shadow is a shader effect, which only a window drawn with a graphics API shows: this
// test runs on an X server with OpenGL and compares what the window draws around a card with and
// without the pointer over it.
Item {
    id: root
    width: 520
    height: 160

    Rectangle {
        id: stage
        width: 480
        height: 120
        color: AssetCatalog.color("Background", AssetCatalog.dark)

        InstallationItem {
            id: card
            x: 20
            y: 24
            width: 440
            configuration: Configurations.installationItem("Chrome", "chrome", "quorvel_ext_chrome")
            actionView: Item {
                implicitWidth: 20
                implicitHeight: 20
            }
        }
    }

    TestCase {
        name: "HoverShadow"
        when: windowShown

        // Points just outside the card's four edges, where only a shadow can change the window.
        readonly property var around: [
            Qt.point(card.width / 2, -2), Qt.point(card.width / 2, card.height + 1),
            Qt.point(-2, card.height / 2), Qt.point(card.width + 1, card.height / 2),
        ]

        function initTestCase() {
            verify(stage.GraphicsInfo.api !== GraphicsInfo.Software && stage.GraphicsInfo.api !== GraphicsInfo.Unknown,
                   "the window draws without a graphics API (" + stage.GraphicsInfo.api + "), which shows no shadow")
        }

        function init() {
            mouseMove(root, root.width - 1, root.height - 1)
        }

        // How far the drawn colour lies from the background, summed over the three channels (0 to 765).
        function distanceFromBackground(point, background) {
            const drawn = testDesktop.drawnColor(card, point.x, point.y)
            return Math.round(255 * (Math.abs(drawn.r - background.r) + Math.abs(drawn.g - background.g) + Math.abs(drawn.b - background.b)))
        }

        function test_aHoveredCardCastsItsShadowAllAround_data() {
            return [
                {tag: "available", availability: OptionAvailability.Available, shadow: true},
                {tag: "installed", availability: OptionAvailability.AlreadyInstalled, shadow: true},
                {tag: "unavailable", availability: OptionAvailability.Unavailable, shadow: false},
            ]
        }

        function test_aHoveredCardCastsItsShadowAllAround(data) {
            card.availability = data.availability
            for (const appearance of testDesktop.appearances()) {
                Screenshots.show(this, appearance)
                const background = AssetCatalog.color("Background", appearance.dark)
                mouseMove(root, root.width - 1, root.height - 1)
                for (const point of around)
                    compare(distanceFromBackground(point, background), 0, appearance.name + ", at rest, at " + point)
                mouseMove(card, 30, 30)
                for (const point of around) {
                    const distance = distanceFromBackground(point, background)
                    verify(data.shadow ? distance >= 12 : distance === 0,
                           appearance.name + ", hovered, at " + point + ": " + distance + " from the background")
                }
            }
            Screenshots.shoot(this, stage, "card-hovered-" + data.tag)
        }
    }
}
