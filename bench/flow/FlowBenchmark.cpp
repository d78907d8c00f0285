// An installation for all users, Chrome and Edge, from InstallingPageModel::startInstallation() to the
// last progress message handled, against the real daemon already running; the progress animation
// is left out (its clock never wakes). Compared with two raw requests over the IPC layer to the
// same daemon: two install requests sent at once on a verified connection, until both replies came.
#include "app/services/models/InstallingPageModel.h"
#include "app/testsupport/FakeServices.h"

#include "daemon/interface/QVInstallerDaemonInterface.h"
#include "platform/log/Logging.h"
#include "platform/log/Sink.h"
#include "platform/testsupport/ListeningSocket.h"
#include "platform/testsupport/TemporaryFolder.h"
#include "platform/xpc/Interface.h"
#include "security/QVSAXPCConnection.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using core::QVInstallationOptions;
constexpr const char* label = "com.quorvel.QVInstallerApp.qvinstallerd";

/// A temporary platform root as blessing leaves it, with the daemon started by hand on its socket.
struct DaemonRoot {
    platform::testing::TemporaryFolder folder;
    std::unique_ptr<platform::testing::ChildProcess> daemon;

    DaemonRoot()
    {
        ::chmod(folder.path().c_str(), 0755);
        fs::create_directories(folder / "Library/Security");
        fs::copy_file(QV_TRUSTED_ANCHORS, folder / "Library/Security/QVTrustedAnchors.pem");
        fs::create_directories(folder / "Library/PrivilegedHelperTools");
        const fs::path helper = folder / "Library/PrivilegedHelperTools" / label;
        fs::copy_file(QV_DAEMON_EXECUTABLE, helper);
        fs::create_directories(folder / "run");
        ::chmod((folder / "run").c_str(), 0755);
        ::setenv("QV_PLATFORM_ROOT", folder.path().c_str(), 1);

        // Its log lines are not what is measured.
        daemon = platform::testing::startListening({helper.string()}, folder / "run" / (std::string(label) + ".sock"),
                                                   {.errorFile = "/dev/null"});
    }
    ~DaemonRoot() { daemon->terminate(); }
};

/// Counts the model's "was successful" lines, which it writes on the main thread once it has
/// handled a message.
class HandledMessages final : public platform::log::Sink {
public:
    void write(const platform::log::Record& record) override
    {
        if (!record.text.ends_with("was successful."))
            return;
        ++count;
        if (onHandled)
            onHandled();
    }
    std::atomic<int> count = 0;
    std::function<void()> onHandled;
};

/// A clock whose sleeps never end: the animation takes its first step and then waits for ever.
class StoppedClock final : public app::MonotonicClock {
public:
    Duration now() const override { return Duration(0); }
    QCoro::Task<> sleep(Duration) override
    {
        const app::Completion<app::Done> never;
        auto waiting = never.value();
        co_await waiting;
    }
};

struct Setup {
    DaemonRoot root;
    std::shared_ptr<HandledMessages> handled = std::make_shared<HandledMessages>();
    app::testing::RecordingDelegate delegate;

    Setup()
    {
        static int argc = 1;
        static char name[] = "flow_bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
        app::testing::registerServices({
            .jobManager = std::make_shared<app::testing::FakeJobManager>(),
            .tracker = std::make_shared<app::testing::RecordingTracker>(),
            .versionProvider = std::make_shared<app::testing::FixedVersionProvider>(),
            .clock = std::make_shared<StoppedClock>(),
        });
        platform::log::Logging::setSink(handled);
        delegate.environment_ = {app::JobDomain::systemDomain, QVInstallationOptions::chrome | QVInstallationOptions::edge,
                                 app::InstallationState::installation};
    }

    /// One run to its second handled message, then ended as the animation would end it; false
    /// when the run failed instead.
    bool run(app::InstallingPageModel& model)
    {
        const int target = handled->count + 2;
        QEventLoop loop;
        // Queued: the run may reach its end inside startInstallation(), before the loop runs, and a
        // quit that comes before exec() is lost.
        const auto quit = [&] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); };
        handled->onHandled = [&] {
            if (handled->count >= target)
                quit();
        };
        const auto failed = QObject::connect(&model, &app::InstallingPageModel::installationSuccessChanged, [&] {
            if (model.installationSuccess() == false)
                quit();
        });
        model.startInstallation();
        loop.exec();
        QObject::disconnect(failed);
        handled->onHandled = nullptr;
        return handled->count >= target;
    }
    void end(app::InstallingPageModel& model)
    {
        model.finish(true, nullptr);
        QCoreApplication::processEvents();
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void allUsersRunWarm(benchmark::State& state)
{
    auto& s = setup();
    app::InstallingPageModel model;
    model.setApplicationDelegate(&s.delegate);
    s.run(model);
    s.end(model);
    for (auto _ : state) {
        if (!s.run(model))
            state.SkipWithError("the run failed");
        state.PauseTiming();
        s.end(model);
        state.ResumeTiming();
    }
}
BENCHMARK(allUsersRunWarm)->UseRealTime()->Unit(benchmark::kMicrosecond);

void allUsersRunWithNewConnection(benchmark::State& state)
{
    auto& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<app::InstallingPageModel>();
        model->setApplicationDelegate(&s.delegate);
        state.ResumeTiming();
        if (!s.run(*model))
            state.SkipWithError("the run failed");
        state.PauseTiming();
        s.end(*model);
        model.reset();
        state.ResumeTiming();
    }
}
// Each iteration leaves a connection for the daemon to close: few enough to stay under its per-user bound.
BENCHMARK(allUsersRunWithNewConnection)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void twoRawRequests(benchmark::State& state)
{
    setup();
    using security::QVSAXPCTrustedExecutables;
    const auto connection = security::QVSAXPCConnection::create(
        label, platform::xpc::connectionPrivileged, QVSAXPCTrustedExecutables::installerDaemon(QVSAXPCTrustedExecutables::BuildType::production));
    connection->setRemoteObjectInterface(platform::xpc::Interface::withProtocol(qvdaemon::QVInstallerDaemonInterface::declaration()));
    connection->resume();
    const auto proxy = connection->remoteObjectProxy();
    std::mutex mutex;
    std::condition_variable answered;
    int replies = 0;
    const auto send = [&](const char* browser) {
        proxy.send(qvdaemon::QVInstallerDaemonInterface::installSelector, {browser}, [&](const platform::xpc::Arguments&) {
            std::lock_guard lock(mutex);
            ++replies;
            answered.notify_all();
        });
    };
    const auto request = [&] {
        {
            std::lock_guard lock(mutex);
            replies = 0;
        }
        send("com.google.Chrome");
        send("com.microsoft.edgemac");
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return replies == 2; });
    };
    request();
    for (auto _ : state)
        request();
}
BENCHMARK(twoRawRequests)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
