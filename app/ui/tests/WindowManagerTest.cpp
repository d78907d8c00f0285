/*
 * Tests how WindowManager, as delegate of the first shown window, handles closing. A free close
 * goes through and reports "Installer Closed" with the exit-button source. An armed manager
 * refuses each close and raises the alert, `closeAnyway` reports and closes a refused window, and
 * quitting the application closes the window without asking or reporting. SetUp resets the shared
 * container and registers the fixture's recording tracker, so the manager's reports land in
 * `tracker_`. TearDown resets again so no registration reaches other tests.
 */
#include "app/services/AppServiceKeys.h"
#include "app/ui/WindowManager.h"
#include "app/ui/tests/GuiApplication.h"
#include "app/ui/tests/RecordingAnalytics.h"

#include "platform/di/Container.h"

#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace app {
namespace {

using platform::di::Container;
using platform::di::Scope;

// The properties every reported close must carry, compared as ordered JSON.
const nlohmann::ordered_json exitButton = {{"source", "exitButton"}};

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::guiApplication();
        Container::shared().reset();
        // A shared-scope factory returning the fixture's own pointer, so whatever resolves the
        // tracker records into the events this test reads.
        Container::shared().registerFactory(keys::segmentTracker, [this] { return tracker_; }, Scope::shared);
    }
    void TearDown() override { Container::shared().reset(); }

    /// A shown window with a manager as its delegate.
    std::unique_ptr<QWindow> showDelegatedWindow(WindowManager& manager)
    {
        auto window = std::make_unique<QWindow>();
        window->resize(200, 100);
        window->show();
        // Called after `show`, so the window already exists among the application's windows when
        // the manager takes it.
        manager.becomeDelegateOfFirstWindow();
        return window;
    }

    // Made per fixture instance, so each test starts with no recorded events.
    std::shared_ptr<testing::RecordingTracker> tracker_ = std::make_shared<testing::RecordingTracker>();
};

TEST_F(WindowManagerTest, ClosingFreelyClosesTheWindowAndReportsTheExitButton)
{
    WindowManager manager;
    const auto window = showDelegatedWindow(manager);

    EXPECT_TRUE(window->close());

    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(manager.showAlert());
    ASSERT_EQ(tracker_->events.size(), 1u);
    EXPECT_EQ(tracker_->events[0].first, "Installer Closed");
    EXPECT_EQ(tracker_->events[0].second, exitButton);
}

TEST_F(WindowManagerTest, WhileArmedEveryCloseIsRefusedAndRaisesTheAlertAgain)
{
    WindowManager manager;
    QSignalSpy alertChanges(&manager, &WindowManager::showAlertChanged);
    const auto window = showDelegatedWindow(manager);
    manager.setShouldPresentAlertBeforeClosing(true);

    // Two rounds show the refusal is not one-shot: once the alert is dismissed, the next close is
    // refused and the alert raised again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(manager.showAlert());
        EXPECT_EQ(manager.window(), window.get());
        manager.setShowAlert(false); // go_back dismisses the dialog
    }

    // Four changes: each of the two rounds raises the alert (false to true) and dismisses it (true
    // to false).
    EXPECT_EQ(alertChanges.count(), 4);
    EXPECT_TRUE(manager.shouldPresentAlertBeforeClosing());
    EXPECT_TRUE(tracker_->events.empty());
}

TEST_F(WindowManagerTest, CloseAnywayReportsOnceAndClosesTheRefusedWindowWithoutAsking)
{
    WindowManager manager;
    const auto window = showDelegatedWindow(manager);
    manager.setShouldPresentAlertBeforeClosing(true);
    // A refused close followed by a dismissal leaves a refused window for `closeAnyway` to close.
    window->close();
    manager.setShowAlert(false);

    manager.closeAnyway();

    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(manager.showAlert());
    ASSERT_EQ(tracker_->events.size(), 1u);
    EXPECT_EQ(tracker_->events[0].first, "Installer Closed");
    EXPECT_EQ(tracker_->events[0].second, exitButton);
}

TEST_F(WindowManagerTest, CloseAnywayWithoutARefusedWindowOnlyReports)
{
    WindowManager manager;
    const auto window = showDelegatedWindow(manager);
    manager.setShouldPresentAlertBeforeClosing(true);

    // No close was refused, so `closeAnyway` has no window to close: it reports once and the
    // window stays visible.
    manager.closeAnyway();

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(tracker_->events.size(), 1u);
}

TEST_F(WindowManagerTest, WithoutAWindowBecomingTheDelegateDoesNothing)
{
    // No window may be left from an earlier test, or the manager would find one to delegate for.
    ASSERT_TRUE(QGuiApplication::topLevelWindows().isEmpty());
    WindowManager manager;
    manager.becomeDelegateOfFirstWindow();
    manager.setShouldPresentAlertBeforeClosing(true);
    EXPECT_FALSE(manager.showAlert());
    EXPECT_EQ(manager.window(), nullptr);
}

TEST_F(WindowManagerTest, QuittingTheApplicationClosesTheWindowWithoutAskingOrReporting)
{
    WindowManager manager;
    const auto window = showDelegatedWindow(manager);
    manager.setShouldPresentAlertBeforeClosing(true);

    // Quits from inside the event loop once it runs. `exec` then returns, and the armed manager
    // must have let the window close with no alert and no report.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QGuiApplication::exec();

    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(manager.showAlert());
    EXPECT_TRUE(tracker_->events.empty());
}

} // namespace
} // namespace app
