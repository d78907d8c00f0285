// Runs one whole installation for all users (Chrome and Edge) as the application does, without
// windows, from the application bundle it is copied into: the real job manager, blessing, connection
// manager and daemon; only the browser detectors, the analytics and the clock are stand-ins. Prints
// the page it ended on ("allSet", "authorizationError" or "installation") and whether the run succeeded.
#include "app/services/models/MainWindowModel.h"
#include "app/testsupport/FakeServices.h"

#include "QueuedPageSwitch.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QMetaEnum>
#include <QTimer>

#include <cstdio>

namespace {

/// The animation's periods pass at once: the run's end is what is looked at.
class InstantClock final : public app::MonotonicClock {
public:
    Duration now() const override { return Duration(0); }
    QCoro::Task<> sleep(Duration) override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        auto timeout = qCoro(timer).waitForTimeout();
        co_await timeout;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    app::testing::registerServices({
        .defaultBrowserDetector = std::make_shared<app::testing::FakeDefaultBrowserDetector>(),
        .browserInstallationDetector = std::make_shared<app::testing::FakeBrowserInstallationDetector>(),
        .tracker = std::make_shared<app::testing::RecordingTracker>(),
        .clock = std::make_shared<InstantClock>(),
    });

    app::MainWindowModel window;
    const auto ended = [&] {
        const auto state = window.installationState();
        return state == app::InstallationState::allSet || state == app::InstallationState::authorizationError
            || window.installingPageModel()->installationSuccess() == false;
    };
    app::testing::QueuedPageSwitch pages(window);
    QObject::connect(&window, &app::MainWindowModel::installationStateChanged, [&] {
        if (ended())
            application.quit();
    });
    QObject::connect(window.installingPageModel(), &app::InstallingPageModel::installationSuccessChanged, [&] {
        if (ended())
            application.quit();
    });
    QObject::connect(&window, &app::MainWindowModel::setupFinishedChanged, [&] {
        auto* configuration = window.installationConfigurationModel();
        configuration->setInstallationOptions(core::QVInstallationOptions::chrome | core::QVInstallationOptions::edge);
        configuration->setInstallGlobally(true);
        configuration->installButtonClicked();
    });
    QTimer::singleShot(std::chrono::seconds(30), &application, [&] { application.exit(1); });
    const int status = QCoreApplication::exec();
    const auto success = window.installingPageModel()->installationSuccess();
    std::printf("%s %s\n", QMetaEnum::fromType<app::InstallationState>().valueToKey(static_cast<int>(window.installationState())),
                success ? (*success ? "succeeded" : "failed") : "unfinished");
    return status;
}
