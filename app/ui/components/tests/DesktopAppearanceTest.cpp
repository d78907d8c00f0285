/*
 * Runs DesktopAppearance against a private dbus-daemon started for each test, optionally serving
 * the fake portal from PortalSettings. The tests check that a stated portal scheme overrides the
 * palette, that later changes are followed, and that without a portal or without a bus the palette
 * decides. Each test restores the saved light palette and shuts its daemon down.
 */
#include "app/ui/components/DesktopAppearance.h"
#include "app/ui/components/tests/PortalSettings.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace app {
namespace {

void ensureApplication()
{
    // Static, because QGuiApplication keeps using argc and argv and only one may exist, so it is
    // created once and shared by every test.
    static int argc = 1;
    static char name[] = "qvappcomponents_appearance_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

// A session bus of the test's own, with the portal on it when asked for.
class DesktopAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        // Taken before any test darkens it, and restored in TearDown.
        light_ = QGuiApplication::palette();
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(folder_.isValid());
        // --print-address=1 writes the bus address to stdout. The socket lives in the test's own
        // temporary folder, so runs do not share a bus.
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                                      "--address=unix:path=" + folder_.filePath("bus")});
        // The daemon's first output line is the address; startup gets up to 10 seconds.
        ASSERT_TRUE(daemon_.waitForReadyRead(10000)) << "dbus-daemon did not start";
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        // Named connections must differ between tests, so each test gets portal-N and client-N
        // with a fresh N.
        ++connections_;
        // The fake portal is served on one connection and the object under test uses the other, so
        // calls really cross the bus.
        service_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address_, QString("portal-%1").arg(connections_)));
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address_, QString("client-%1").arg(connections_)));
        ASSERT_TRUE(service_->isConnected());
        ASSERT_TRUE(client_->isConnected());
    }

    void TearDown() override
    {
        QGuiApplication::setPalette(light_);
        // Disconnecting by name drops each named connection before the daemon is killed.
        if (service_)
            QDBusConnection::disconnectFromBus(service_->name());
        if (client_)
            QDBusConnection::disconnectFromBus(client_->name());
        daemon_.kill();
        daemon_.waitForFinished();
    }

    void offerPortal()
    {
        ASSERT_TRUE(portal_.offerOn(*service_));
    }

    static void preferDarkPalette()
    {
        QPalette palette = QGuiApplication::palette();
        // This window colour's lightness is well below 128, so the palette alone reads as dark.
        palette.setColor(QPalette::Window, QColor("#1C1C1E"));
        QGuiApplication::setPalette(palette);
    }

    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    std::unique_ptr<QDBusConnection> service_;
    std::unique_ptr<QDBusConnection> client_;
    testing::PortalSettings portal_;
    QPalette light_;
    static inline int connections_ = 0;
};

TEST_F(DesktopAppearanceTest, ThePortalsPreferenceDecidesOverThePalette)
{
    const struct {
        const char* name;
        uint scheme;
        bool darkPalette;
        bool dark;
    } cases[] = {
        {"prefer dark", 1, false, true},
        {"prefer light on a dark palette", 2, true, false},
    };
    offerPortal();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before construction, so the constructor's Read is answered with this scheme.
        portal_.scheme = c.scheme;
        if (c.darkPalette)
            preferDarkPalette();
        DesktopAppearance appearance(*client_);
        QSignalSpy changes(&appearance, &DesktopAppearance::darkChanged);
        // Waits only when the palette-based start value differs from the expected result, because
        // an agreeing answer emits nothing.
        if (appearance.dark() != c.dark) {
            ASSERT_TRUE(changes.wait(5000));
        }
        EXPECT_EQ(appearance.dark(), c.dark);
        // Resetting the palette afterwards shows that the portal's preference, not the palette,
        // holds the value.
        QGuiApplication::setPalette(light_);
        EXPECT_EQ(appearance.dark(), c.dark);
    }
}

TEST_F(DesktopAppearanceTest, FollowsThePortalAsTheDesktopChanges)
{
    offerPortal();
    portal_.scheme = 2;
    preferDarkPalette();
    DesktopAppearance appearance(*client_);
    QSignalSpy changes(&appearance, &DesktopAppearance::darkChanged);
    // Dark from the palette until the portal's answer arrives.
    EXPECT_TRUE(appearance.dark());
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_FALSE(appearance.dark());

    // Alternating 1 and 2 flips the value each time, so every change must emit darkChanged.
    for (const uint scheme : {1u, 2u}) {
        portal_.change(scheme);
        ASSERT_TRUE(changes.wait(5000)) << scheme;
        EXPECT_EQ(appearance.dark(), scheme == 1);
    }

    // No preference any more: the palette decides again.
    portal_.change(0);
    ASSERT_TRUE(changes.wait(5000));
    // Dark again because the dark palette set at the start still applies.
    EXPECT_TRUE(appearance.dark());
    QGuiApplication::setPalette(light_);
    EXPECT_FALSE(appearance.dark());
}

TEST_F(DesktopAppearanceTest, WithoutAPortalThePaletteDecides)
{
    DesktopAppearance appearance(*client_);
    QSignalSpy changes(&appearance, &DesktopAppearance::darkChanged);
    EXPECT_FALSE(appearance.dark());
    preferDarkPalette();
    EXPECT_TRUE(appearance.dark());
    // The palette change is counted without waiting, so update must have already run inside
    // setPalette.
    EXPECT_EQ(changes.count(), 1);
    // The unanswered question changes nothing.
    EXPECT_FALSE(changes.wait(300));
    EXPECT_TRUE(appearance.dark());
}

TEST_F(DesktopAppearanceTest, WithoutABusThePaletteDecides)
{
    // A connection that was never connected makes the constructor return before any bus call.
    DesktopAppearance appearance(QDBusConnection("not-connected"));
    EXPECT_FALSE(appearance.dark());
    preferDarkPalette();
    EXPECT_TRUE(appearance.dark());
}

} // namespace
} // namespace app
