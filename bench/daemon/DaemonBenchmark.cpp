// The daemon over one connection (handshakes and install requests) and the whole-process start of the
// daemon to its first reply, each against a raw Unix-socket echo server (bench_daemon_echo) in its own
// process as the floor, and the daemon's core installing in this process. Run by hand, as root: build-<x>/bench/daemon/bench_daemon
//
// The daemon logs as under the service manager: to the journal's socket, which a thread of the
// benchmark drains, in a mount namespace of its own so that the machine's /run is left alone.
// QV_BENCH_DAEMON names another build of the daemon to measure instead, for interleaved comparisons.
#include "core/CoreRegistrations.h"
#include "core/FileSystemDomain.h"
#include "core/QVBrowserExtensionManager.h"
#include "core/QVChromeBrowserExtensionInstallation.h"
#include "core/ExtensionInstallation.h"
#include "daemon/interface/QVInstallerDaemonInterface.h"
#include "security/QVSAXPCConnection.h"
#include "security/QVSAXPCTrustedExecutables.h"

#include "platform/foundation/JsonEncoder.h"
#include "platform/testsupport/TemporaryFolder.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/ConnectionGate.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameReader.h"
#include "platform/xpc/HardenedRuntime.h"
#include "platform/xpc/Interface.h"
#include "platform/xpc/PeerTrust.h"
#include "platform/xpc/ServiceAddress.h"
#include "platform/xpc/UnixSocket.h"
#include "platform/foundation/JsonEncoder.h"
#include "platform/posix/Subprocess.h"

#include "MinimalInstall.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <algorithm>
#include <barrier>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvdaemon::QVInstallerDaemonInterface;

constexpr const char* label = "com.quorvel.QVInstallerApp.qvinstallerd";
/// About the size of an install request's frame on the wire.
constexpr std::size_t messageSize = 96;

/// A temporary platform root as blessing leaves it.
struct Root {
    platform::testing::TemporaryFolder folder;
    fs::path helper;
    fs::path socket;
    fs::path echoSocket;

    Root()
    {
        ::chmod(folder.path().c_str(), 0755);
        fs::create_directories(folder / "Library/Security");
        fs::copy_file(QV_TRUSTED_ANCHORS, folder / "Library/Security/QVTrustedAnchors.pem");
        fs::create_directories(folder / "Library/PrivilegedHelperTools");
        helper = folder / "Library/PrivilegedHelperTools" / label;
        const char* daemon = std::getenv("QV_BENCH_DAEMON");
        fs::copy_file(daemon != nullptr ? daemon : QV_DAEMON_EXECUTABLE, helper);
        fs::create_directories(folder / "run");
        ::chmod((folder / "run").c_str(), 0755);
        socket = folder / "run" / (std::string(label) + ".sock");
        echoSocket = folder / "echo.sock";
        ::setenv("QV_PLATFORM_ROOT", folder.path().c_str(), 1);
    }
};

Root& root()
{
    static Root instance;
    return instance;
}

/// Starts a program with its standard output and error discarded: the daemon's log lines are not
/// what is measured.
platform::posix::Subprocess spawn(const std::vector<std::string>& arguments)
{
    const auto nothing = platform::posix::UniqueFd::open("/dev/null", O_WRONLY);
    return platform::posix::Subprocess::start(
        {.arguments = arguments, .descriptors = {{STDOUT_FILENO, nothing.get()}, {STDERR_FILENO, nothing.get()}}});
}

void stop(platform::posix::Subprocess& process)
{
    process.signal(SIGTERM);
    process.wait();
    std::error_code ignored;
    fs::remove(root().socket, ignored);
    fs::remove(root().echoSocket, ignored);
}

sockaddr_un address(const fs::path& path)
{
    sockaddr_un result{};
    result.sun_family = AF_UNIX;
    std::strncpy(result.sun_path, path.c_str(), sizeof result.sun_path - 1);
    return result;
}

/// A raw connection to the echo server, retried until the server listens.
int connectEcho()
{
    const sockaddr_un where = address(root().echoSocket);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0)
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

void echoOnce(int fd)
{
    char message[messageSize] = {};
    char answer[messageSize];
    if (::write(fd, message, sizeof message) != static_cast<ssize_t>(sizeof message))
        throw std::runtime_error("echo write");
    for (std::size_t got = 0; got < sizeof answer;) {
        const ssize_t count = ::read(fd, answer + got, sizeof answer - got);
        if (count <= 0)
            throw std::runtime_error("echo read");
        got += static_cast<std::size_t>(count);
    }
}

std::shared_ptr<platform::xpc::Connection> connectDaemon()
{
    std::shared_ptr<platform::xpc::Connection> connection = security::QVSAXPCConnection::create(
        label, platform::xpc::connectionPrivileged,
        security::QVSAXPCTrustedExecutables::installerDaemon(security::QVSAXPCTrustedExecutables::BuildType::production));
    connection->setRemoteObjectInterface(platform::xpc::Interface::withProtocol(QVInstallerDaemonInterface::declaration()));
    connection->resume();
    return connection;
}

/// Sends one message and waits for its answer; false when the connection failed instead.
bool call(const std::shared_ptr<platform::xpc::Connection>& connection, const std::string& selector,
          platform::xpc::Arguments arguments)
{
    auto outcome = std::make_shared<std::promise<bool>>();
    auto settled = std::make_shared<std::once_flag>();
    const auto proxy = connection->remoteObjectProxyWithErrorHandler([outcome, settled](const platform::Error&) {
        std::call_once(*settled, [&] { outcome->set_value(false); });
    });
    proxy.send(selector, std::move(arguments), [outcome, settled](const platform::xpc::Arguments&) {
        std::call_once(*settled, [&] { outcome->set_value(true); });
    });
    return outcome->get_future().get();
}

/// Starts the daemon by hand and keeps it for the benchmarks over one connection.
struct RunningDaemon {
    platform::posix::Subprocess process;
    std::shared_ptr<platform::xpc::Connection> connection;

    RunningDaemon() : process(spawn({root().helper.string()}))
    {
        for (;;) {
            connection = connectDaemon();
            if (call(connection, QVInstallerDaemonInterface::establishConnectionSelector, {}))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    ~RunningDaemon()
    {
        connection->invalidate();
        stop(process);
    }
};

void rawEchoRoundTrip(benchmark::State& state)
{
    platform::posix::Subprocess server = spawn({QV_ECHO_SERVER, root().echoSocket.string()});
    const int fd = connectEcho();
    for (auto _ : state)
        echoOnce(fd);
    ::close(fd);
    stop(server);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(rawEchoRoundTrip)->UseRealTime();

void daemonHandshake(benchmark::State& state)
{
    RunningDaemon daemon;
    for (auto _ : state)
        if (!call(daemon.connection, QVInstallerDaemonInterface::establishConnectionSelector, {}))
            state.SkipWithError("the handshake failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(daemonHandshake)->UseRealTime();

void daemonInstall(benchmark::State& state)
{
    RunningDaemon daemon;
    for (auto _ : state)
        if (!call(daemon.connection, QVInstallerDaemonInterface::installSelector, {std::string("com.google.Chrome")}))
            state.SkipWithError("the install request failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(daemonInstall)->UseRealTime();

/// What an install request costs the daemon's core alone, in this process: the file-system work and
/// the core's log line, without the connection.
void coreInstall(benchmark::State& state)
{
    core::registerCoreServices();
    core::QVBrowserExtensionManager manager;
    const core::QVChromeBrowserExtensionInstallation chrome;
    for (auto _ : state)
        manager.install(chrome, core::localDomain);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(coreInstall)->UseRealTime();

/// The floor of coreInstall: the same descriptor written by plain C with the least system calls.
void minimalCInstall(benchmark::State& state)
{
    const core::QVChromeBrowserExtensionInstallation chrome;
    const fs::path folder = *chrome.configurationDirectory(core::localDomain);
    const std::string file = (folder / chrome.configurationFileName()).string();
    const std::string temporary = (folder / ("." + chrome.configurationFileName() + ".new")).string();
    const std::string folderPath = folder.parent_path().string();
    const std::string bytes = platform::encodeJson(chrome.defaultConfiguration());
    fs::create_directories(folder);
    for (auto _ : state)
        if (minimalInstall(folderPath.c_str(), file.c_str(), temporary.c_str(), bytes.data(), bytes.size()) != 0)
            state.SkipWithError("the plain installation failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(minimalCInstall)->UseRealTime();

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

/// Many clients at once, each on a connection of its own from its own thread: a handshake, then
/// install requests one after the other. Reports each kind's latencies across all clients.
void daemonManyClients(benchmark::State& state)
{
    constexpr int installsPerClient = 20;
    const auto clients = static_cast<std::size_t>(state.range(0));
    RunningDaemon daemon;
    // Every client's place counts against the daemon's 64 connections: give this one's back first.
    daemon.connection->invalidate();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<double> handshakes;
    std::vector<double> installs;
    std::mutex collected;
    for (auto _ : state) {
        std::barrier start(static_cast<std::ptrdiff_t>(clients));
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < clients; ++i)
            threads.emplace_back([&] {
                const auto connection = connectDaemon();
                std::vector<double> mine;
                start.arrive_and_wait();
                const auto timed = [&](const std::string& selector, platform::xpc::Arguments arguments) {
                    const auto begin = std::chrono::steady_clock::now();
                    if (!call(connection, selector, std::move(arguments)))
                        state.SkipWithError("a request failed");
                    mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
                };
                timed(QVInstallerDaemonInterface::establishConnectionSelector, {});
                for (int n = 0; n < installsPerClient; ++n)
                    timed(QVInstallerDaemonInterface::installSelector, {std::string("com.google.Chrome")});
                connection->invalidate();
                const std::lock_guard lock(collected);
                handshakes.push_back(mine.front());
                installs.insert(installs.end(), mine.begin() + 1, mine.end());
            });
        for (auto& thread : threads)
            thread.join();
    }
    state.counters["handshake_p50_ms"] = percentile(handshakes, 0.50);
    state.counters["handshake_p99_ms"] = percentile(handshakes, 0.99);
    state.counters["install_p50_ms"] = percentile(installs, 0.50);
    state.counters["install_p99_ms"] = percentile(installs, 0.99);
}
BENCHMARK(daemonManyClients)->Arg(8)->Arg(32)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void echoStartToFirstReply(benchmark::State& state)
{
    for (auto _ : state) {
        platform::posix::Subprocess server = spawn({QV_ECHO_SERVER, root().echoSocket.string()});
        const int fd = connectEcho();
        echoOnce(fd);
        state.PauseTiming();
        ::close(fd);
        stop(server);
        state.ResumeTiming();
    }
}
BENCHMARK(echoStartToFirstReply)->UseRealTime()->Unit(benchmark::kMillisecond);

void daemonStartToFirstReply(benchmark::State& state)
{
    for (auto _ : state) {
        platform::posix::Subprocess daemon = spawn({root().helper.string()});
        std::shared_ptr<platform::xpc::Connection> connection;
        for (;;) {
            connection = connectDaemon();
            if (call(connection, QVInstallerDaemonInterface::establishConnectionSelector, {}))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        state.PauseTiming();
        connection->invalidate();
        stop(daemon);
        state.ResumeTiming();
    }
}
BENCHMARK(daemonStartToFirstReply)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The first answer over a new connection, written and read as frames: the service's welcome, then the
/// handshake's reply. False when the connection ends or is refused first.
bool firstReply(int socket)
{
    platform::xpc::FrameReader reader;
    bool asked = false;
    std::uint8_t buffer[4096];
    for (;;) {
        while (auto frame = reader.next()) {
            if (frame->type == platform::xpc::FrameType::reply)
                return true;
            if (frame->type != platform::xpc::FrameType::welcome || asked)
                return false;
            const auto call = platform::xpc::encodeFrame(
                {platform::xpc::FrameType::call, QVInstallerDaemonInterface::establishConnectionSelector, 1, {}});
            asked = platform::xpc::writeAll(socket, call.data(), call.size());
        }
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        reader.append(buffer, static_cast<std::size_t>(count));
    }
}

/// A new connection to the running daemon up to its first answer, as the application makes one:
/// from this process (its checks of the daemon, then the daemon's of this process), or through the
/// application's gate program (its start, its checks of the daemon, the daemon's of the gate).
void connectionFirstReply(benchmark::State& state, bool throughGate)
{
    RunningDaemon daemon;
    const std::string requirement =
        security::QVSAXPCTrustedExecutables::installerDaemon(security::QVSAXPCTrustedExecutables::BuildType::production)
            .codeRequirementString();
    for (auto _ : state) {
        const auto socket = throughGate ? platform::xpc::ConnectionGate::open(QV_GATE_PROGRAM, label)
                                        : platform::xpc::connectToService(label, platform::xpc::connectionPrivileged, requirement);
        if (!firstReply(socket.get()))
            state.SkipWithError("the connection was refused");
    }
}
BENCHMARK_CAPTURE(connectionFirstReply, direct, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(connectionFirstReply, throughGate, true)->UseRealTime()->Unit(benchmark::kMillisecond);

/// A stand-in for the journal: a datagram socket at the journal's path in a private tmpfs, read by a
/// thread for the whole run, as the journal reads what the daemon sends it.
void startJournal()
{
    constexpr const char* folder = "/run/systemd/journal";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        throw std::runtime_error("cannot make a mount namespace for the journal");
    fs::create_directories("/run/systemd");
    if (::mount("journal", "/run/systemd", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        throw std::runtime_error("cannot mount a tmpfs for the journal");
    fs::create_directories(folder);
    const int journal = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_un where = address(fs::path(folder) / "socket");
    if (::bind(journal, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0)
        throw std::runtime_error("cannot bind the journal's socket");
    std::thread([journal] {
        char datagram[65536];
        for (;;)
            ::recv(journal, datagram, sizeof datagram, 0);
    }).detach();
}

} // namespace

int main(int argc, char** argv)
{
    platform::xpc::enableHardenedRuntime();
    if (::geteuid() != 0) {
        std::cerr << "bench_daemon needs root: the daemon's clients demand a root service behind a root-owned socket\n";
        return 1;
    }
    startJournal();
    root();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
