// One call and its reply over a verified connection against a raw Unix-socket echo of the same bytes,
// and the set-up of a verified connection with a warm verification cache.
#include "platform/testsupport/TemporaryFolder.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/Listener.h"
#include "platform/xpc/UnixSocket.h"

#include "qv/BuildSettings.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace platform::xpc;

namespace {

const std::string payload = "com.google.Chrome";

ProtocolDeclaration echoProtocol()
{
    return {"Echo", {{"echo:reply:", {ValueKind::string}, std::vector{ValueKind::string}}}};
}

std::string benchRequirement()
{
    return std::string("anchor apple generic and identifier \"com.quorvel.bench.xpc\""
                       " and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
                       " and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
                       " and certificate leaf[subject.OU] = ")
           + qv::build::teamIdentifier
           + " and ! entitlement[\"com.apple.security.get-task-allow\"] /* exists */"
             " and ! entitlement[\"com.apple.security.cs.disable-library-validation\"] /* exists */"
             " and ! entitlement[\"com.apple.security.cs.allow-dyld-environment-variables\"] /* exists */";
}

/// A platform root that trusts the build's anchors, and a private runtime folder.
class BenchRoot {
public:
    BenchRoot()
    {
        std::filesystem::create_directories(folder_ / "Library/Security");
        std::filesystem::copy_file(std::filesystem::path(QV_BUILD_FOLDER) / "codesign/QVTrustedAnchors.pem",
                                   folder_ / "Library/Security/QVTrustedAnchors.pem");
        std::filesystem::create_directories(folder_ / "xdg");
        ::chmod((folder_ / "xdg").c_str(), 0700);
        ::setenv("QV_PLATFORM_ROOT", folder_.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder_ / "xdg").c_str(), 1);
    }

private:
    platform::testing::TemporaryFolder folder_;
};

class Echo : public ExportedObject {
public:
    void invoke(const std::string&, const Arguments& arguments, Reply reply) override { reply({arguments.at(0)}); }
};

class ServeEcho : public ListenerDelegate {
public:
    bool shouldAcceptNewConnection(const std::shared_ptr<Connection>& connection) override
    {
        connection->setExportedInterface(Interface::withProtocol(echoProtocol()));
        connection->setExportedObject(std::make_shared<Echo>());
        connection->resume();
        return true;
    }
};

/// A listener that demands this (signed) program of every client.
struct VerifiedService {
    VerifiedService() : listener("com.quorvel.bench.echo", ServiceDomain::user)
    {
        listener.setDelegate(delegate);
        listener.setConnectionCodeSigningRequirement(benchRequirement());
        listener.resume();
    }
    std::shared_ptr<ServeEcho> delegate = std::make_shared<ServeEcho>();
    Listener listener;
};

/// A client that demands the same of the service, which is this program too.
std::shared_ptr<Connection> verifiedClient()
{
    auto connection = std::make_shared<Connection>("com.quorvel.bench.echo", 0);
    connection->setCodeSigningRequirement(benchRequirement());
    connection->setRemoteObjectInterface(Interface::withProtocol(echoProtocol()));
    connection->resume();
    return connection;
}

/// Sends one call and waits for its reply, as a caller that needs the answer does.
void roundTrip(const RemoteObjectProxy& proxy)
{
    std::atomic<bool> answered{false};
    proxy.send("echo:reply:", {Value(payload)}, [&](const Arguments&) {
        answered = true;
        answered.notify_one();
    });
    answered.wait(false);
}

/// A failed connection would make every figure meaningless: stop at once.
RemoteObjectProxy proxyOf(const std::shared_ptr<Connection>& connection)
{
    return connection->remoteObjectProxyWithErrorHandler([](const platform::Error& error) {
        std::fprintf(stderr, "%s\n", error.description().c_str());
        std::abort();
    });
}

void BM_RawSocketEcho(benchmark::State& state)
{
    BenchRoot root;
    const auto path = (std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "raw.sock").string();
    platform::posix::UniqueFd listening = listenOnUnixSocket(path);
    const auto frame = encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value(payload)}});
    std::thread server([&] {
        platform::posix::UniqueFd peer(::accept(listening.get(), nullptr, nullptr));
        std::vector<std::uint8_t> buffer(frame.size());
        for (;;) {
            std::size_t have = 0;
            while (have < buffer.size()) {
                const ssize_t count = ::recv(peer.get(), buffer.data() + have, buffer.size() - have, 0);
                if (count <= 0)
                    return;
                have += static_cast<std::size_t>(count);
            }
            writeAll(peer.get(), buffer.data(), buffer.size());
        }
    });
    platform::posix::UniqueFd client = connectUnixSocket(path);
    std::vector<std::uint8_t> answer(frame.size());
    for (auto _ : state) {
        writeAll(client.get(), frame.data(), frame.size());
        std::size_t have = 0;
        while (have < answer.size())
            have += static_cast<std::size_t>(::recv(client.get(), answer.data() + have, answer.size() - have, 0));
    }
    client.reset();
    server.join();
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_RawSocketEcho)->UseRealTime();

void BM_VerifiedCallRoundTrip(benchmark::State& state)
{
    BenchRoot root;
    VerifiedService service;
    const auto connection = verifiedClient();
    const auto proxy = proxyOf(connection);
    roundTrip(proxy); // connects and verifies both ways before the measurement
    for (auto _ : state)
        roundTrip(proxy);
    connection->invalidate();
}
BENCHMARK(BM_VerifiedCallRoundTrip)->UseRealTime();

// The same calls, each sent from the previous one's reply block: what the layer itself takes, without
// the hand-over to a caller's thread that waits.
void BM_VerifiedCallRoundTripChained(benchmark::State& state)
{
    constexpr int chain = 100;
    BenchRoot root;
    VerifiedService service;
    const auto connection = verifiedClient();
    const auto proxy = proxyOf(connection);
    roundTrip(proxy);
    for (auto _ : state) {
        std::atomic<bool> finished{false};
        int left = chain;
        std::function<void(const Arguments&)> next = [&](const Arguments&) {
            if (--left > 0) {
                proxy.send("echo:reply:", {Value(payload)}, next);
                return;
            }
            finished = true;
            finished.notify_one();
        };
        proxy.send("echo:reply:", {Value(payload)}, next);
        finished.wait(false);
    }
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * chain,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    connection->invalidate();
}
BENCHMARK(BM_VerifiedCallRoundTripChained)->UseRealTime();

void BM_VerifiedConnectionSetUp(benchmark::State& state)
{
    BenchRoot root;
    VerifiedService service;
    {
        const auto warmUp = verifiedClient();
        roundTrip(proxyOf(warmUp));
        warmUp->invalidate();
    }
    for (auto _ : state) {
        // Connect, verify the service, be verified by it, and get the first reply.
        const auto connection = verifiedClient();
        roundTrip(proxyOf(connection));
        state.PauseTiming();
        connection->invalidate();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VerifiedConnectionSetUp)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
