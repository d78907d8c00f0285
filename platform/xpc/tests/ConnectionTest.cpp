/*
 * Exercises Connection and Listener end to end, in one process and against child services. The
 * cases cover each kind of value both ways, calls made before resume, and replies that come twice,
 * never, too large or of the wrong kind. They also cover misused proxies, malformed peers, many
 * concurrent clients, a service that never reads, and a service that dies and is restarted.
 * ConnectionTest starts a Listener with a RecordingDelegate, and TestClient logs each reply or
 * error as a line that the tests compare with the expected events.
 */
#include "platform/testsupport/ChildProcess.h"
#include "TestClient.h"
#include "TestRoot.h"

#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/ServiceAddress.h"
#include "platform/xpc/UnixSocket.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>

namespace platform::xpc {
namespace {

using platform::testing::ChildProcess;
using testing::TestClient;
using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.echo";

/// Both ends of every connection live in this process, about five descriptors per client: take
/// all the descriptors the system allows, as the daemon does, and as many clients as they carry.
int clientsTheDescriptorsCarry(int wanted)
{
    // Six descriptors are counted per client and 64 kept spare: with a limit of 1024, (1024 - 64)
    // / 6 gives 160 clients, below the 200 wanted.
    constexpr rlim_t descriptorsPerClient = 6;
    constexpr rlim_t spare = 64;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // The soft limit is raised to the hard one; if setrlimit fails, getrlimit reads the unchanged
    // limit back.
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // At or below the spare count no client fits, and since rlim_t is unsigned the subtraction
    // below would otherwise wrap around.
    if (limit.rlim_cur <= spare)
        return 0;
    // min keeps a very large limit from giving more than `wanted`.
    return static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(wanted), (limit.rlim_cur - spare) / descriptorsPerClient));
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These tests are about what a connection does, not about what the service bounds.
        ConnectionLimits roomy;
        // 256 is above the 200 clients the busiest test asks for.
        roomy.maximumConnections = roomy.maximumConnectionsPerUser = 256;
        listener.setConnectionLimits(roomy);
        listener.setDelegate(delegate);
        listener.resume();
    }

    TestRoot root;
    std::shared_ptr<testing::RecordingDelegate> delegate = std::make_shared<testing::RecordingDelegate>();
    Listener listener{serviceName, ServiceDomain::user};
};

TEST_F(ConnectionTest, MessagesCarryEachKindOfValueBothWays)
{
    TestClient client(serviceName);
    client.connection->resume();
    client.call("echo:reply:", {Value("hello")}, "echo");
    client.call("echo:reply:", {Value()}, "null");
    client.call("bytes:reply:", {Value(Data{1, 2, 3})}, "bytes");
    client.call("fail:reply:", {Value("chrome")}, "fail");

    // All four events are awaited first, then checked together in the order they were sent.
    ASSERT_TRUE(client.log->waitUntil([](const auto& events) { return events.size() == 4; }));
    EXPECT_EQ(client.log->events(),
              (std::vector<std::string>{"echo hello", "null null", "bytes data:3",
                                        "fail chrome Error Domain=TestErrorDomain Code=42 \"failed for chrome\""}));
    // After a round trip, the connection knows the peer's process identifier.
    EXPECT_GT(client.connection->processIdentifier(), 0);
}

TEST_F(ConnectionTest, MessagesSentBeforeResumeWaitForIt)
{
    TestClient client(serviceName);
    // The call is made before resume, and its answer must still arrive once resume runs.
    client.call("echo:reply:", {Value("early")}, "echo");
    client.connection->resume();
    EXPECT_TRUE(client.log->waitFor("echo early"));
}

TEST_F(ConnectionTest, AReplyBlockAnswersOnlyOnce)
{
    TestClient client(serviceName);
    client.connection->resume();
    // The log must hold only the first of the two answers, and it is checked only after a later
    // echo has come back.
    client.call("answerTwice:reply:", {Value("x")}, "twice");
    client.call("echo:reply:", {Value("after")}, "echo");

    ASSERT_TRUE(client.log->waitFor("echo after"));
    EXPECT_EQ(client.log->events(), (std::vector<std::string>{"twice first", "echo after"}));
}

TEST_F(ConnectionTest, AnUnansweredMessageLeavesItsCallerWaitingAndNothingElse)
{
    TestClient client(serviceName);
    client.connection->resume();
    // ignore: never answers and notify: has no reply, so neither adds an event, and the echo sent
    // after them still returns.
    client.call("ignore:reply:", {Value("x")}, "ignored");
    client.proxy.send("notify:", {Value("note")});
    client.call("echo:reply:", {Value("after")}, "echo");

    ASSERT_TRUE(client.log->waitFor("echo after"));
    EXPECT_EQ(client.log->events(), std::vector<std::string>{"echo after"});
    // The service's notification count is checked only after the later echo has answered.
    EXPECT_EQ(delegate->service->notifications, 1);

    // The waiting message learns of the end of the connection.
    client.connection->invalidate();
    ASSERT_TRUE(client.log->waitFor("invalidated"));
    // Invalidating fails the ignore: call that is still waiting, with an error event before the
    // invalidation event.
    EXPECT_EQ(client.log->events(), (std::vector<std::string>{"echo after", "error 4099", "invalidated"}));
}

TEST_F(ConnectionTest, AReplyTooLargeForAFrameFailsItsCallerInsteadOfLeavingItWaiting)
{
    TestClient client(serviceName);
    client.connection->resume();
    // The reply does not fit in a frame: the caller gets an error, its connection is interrupted,
    // and the server side invalidates its end.
    client.call("oversized:reply:", {Value("x")}, "oversized");
    ASSERT_TRUE(client.log->waitFor("interrupted"));
    EXPECT_EQ(client.log->events(), (std::vector<std::string>{"error 4097", "interrupted"}));
    EXPECT_TRUE(delegate->log->waitFor("server invalidated"));
}

TEST_F(ConnectionTest, AMissingServiceInvalidatesTheConnection)
{
    // No listener serves this name, so every call fails.
    TestClient client("com.quorvel.test.nobody");
    client.connection->resume();
    client.call("echo:reply:", {Value("x")}, "echo");
    ASSERT_TRUE(client.log->waitFor("invalidated"));
    EXPECT_EQ(client.log->events(), (std::vector<std::string>{"error 4099", "invalidated"}));

    // An invalidated connection stays so: a later message fails the same way.
    client.call("echo:reply:", {Value("again")}, "echo");
    // The third event is the second call's error.
    EXPECT_TRUE(client.log->waitUntil([](const auto& events) { return events.size() == 3; }));
    EXPECT_EQ(client.log->events().back(), "error 4099");
}

TEST_F(ConnectionTest, MisusedProxiesFailAtOnce)
{
    TestClient client(serviceName);
    client.connection->resume();
    auto noReply = [](const Arguments&) {};
    // The proxy throws for each misuse: an unknown selector, an extra argument, data where a
    // string is declared, no reply handler where one is declared, and a handler where none is.
    EXPECT_THROW(client.proxy.send("missing:", {Value("x")}), std::invalid_argument);
    EXPECT_THROW(client.proxy.send("echo:reply:", {Value("x"), Value("y")}, noReply), std::invalid_argument);
    // An empty Data is still data, not null, so it does not fit a string argument.
    EXPECT_THROW(client.proxy.send("echo:reply:", {Value(Data{})}, noReply), std::invalid_argument);
    EXPECT_THROW(client.proxy.send("echo:reply:", {Value("x")}), std::invalid_argument);
    EXPECT_THROW(client.proxy.send("notify:", {Value("x")}, noReply), std::invalid_argument);
}

TEST_F(ConnectionTest, AReplyOfTheWrongKindFailsItsMessageAndEndsTheConnection)
{
    auto protocol = testing::testProtocol();
    // Only this client's copy of the protocol expects data in echo's reply, while the service
    // still replies with a string.
    protocol.methods[0].reply = std::vector{ValueKind::data};
    TestClient client(serviceName, 0, protocol);
    client.connection->resume();
    client.call("echo:reply:", {Value("text")}, "echo");
    ASSERT_TRUE(client.log->waitFor("invalidated"));
    EXPECT_EQ(client.log->events(), (std::vector<std::string>{"error 4101", "invalidated"}));
}

struct BadPeer {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool closeAfterwards;
};

std::vector<std::uint8_t> prefixed(std::vector<std::uint8_t> body)
{
    const auto size = static_cast<std::uint32_t>(body.size());
    // Puts the body's length in front as four big-endian bytes: a 3-byte body gets 0, 0, 0, 3.
    body.insert(body.begin(), {std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size)});
    return body;
}

std::vector<BadPeer> badPeers()
{
    using Json = nlohmann::json;
    // A well-formed call, from which one case keeps all but the last two bytes.
    const auto call = encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value("x")}});
    return {
        {"garbage", prefixed({0xff, 0xfe, 0xfd}), false},
        {"an oversized frame", {0x7f, 0xff, 0xff, 0xff, 0x00}, false},
        {"a frame cut short", std::vector<std::uint8_t>(call.begin(), call.end() - 2), true},
        {"another protocol version",
         prefixed(Json::to_cbor(Json{{"v", 9}, {"t", 0}, {"i", 1}, {"s", "echo:reply:"}, {"a", Json::array({"x"})}})), false},
        {"an unknown selector", encodeFrame(Frame{FrameType::call, "format:disk:", 1, {Value("x")}}), false},
        {"an argument of the wrong kind", encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value(Data{1})}}), false},
        {"too many arguments", encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value("x"), Value("y")}}), false},
        {"a reply block where none is declared", encodeFrame(Frame{FrameType::call, "notify:", 5, {Value("x")}}), false},
        {"no reply block where one is declared", encodeFrame(Frame{FrameType::call, "echo:reply:", 0, {Value("x")}}), false},
        {"a reply to nothing", encodeFrame(Frame{FrameType::reply, "", 99, {Value("x")}}), false},
    };
}

TEST_F(ConnectionTest, ABadPeerEndsOnlyItsOwnConnection)
{
    // A well-behaved client kept across all the bad peers, to show that they do not disturb it.
    TestClient bystander(serviceName);
    bystander.connection->resume();
    bystander.call("echo:reply:", {Value("first")}, "echo");
    ASSERT_TRUE(bystander.log->waitFor("echo first"));

    int ended = 0;
    for (const auto& peer : badPeers()) {
        SCOPED_TRACE(peer.name);
        posix::UniqueFd socket = connectUnixSocket(listener.socketPath().string());
        ASSERT_TRUE(writeAll(socket.get(), peer.bytes.data(), peer.bytes.size()));
        if (peer.closeAfterwards)
            ::shutdown(socket.get(), SHUT_WR);
        ++ended;
        // Each bad peer must add exactly one server-side invalidation, and counting these shows
        // when this peer's connection has ended.
        ASSERT_TRUE(delegate->log->waitUntil([&](const auto& events) {
            return std::count(events.begin(), events.end(), "server invalidated") == ended;
        }));
        // The service welcomed it, then closed its end: the peer reads the end of the stream.
        const auto welcome = encodeFrame(Frame{FrameType::welcome, {}, 0, {}});
        // Room for one byte more than the welcome frame, so anything sent after it shows up as a
        // mismatch instead of sitting unread.
        std::vector<std::uint8_t> received(welcome.size() + 1);
        std::size_t count = 0;
        // Reads until recv answers 0 (the end of the stream) or fails.
        for (ssize_t got; (got = ::recv(socket.get(), received.data() + count, received.size() - count, 0)) > 0;)
            count += static_cast<std::size_t>(got);
        received.resize(count);
        EXPECT_EQ(received, welcome);
    }
    // Only the bystander's first call reached the service; no bad peer's call did.
    EXPECT_EQ(delegate->service->received, 1);

    bystander.call("echo:reply:", {Value("still served")}, "echo");
    EXPECT_TRUE(bystander.log->waitFor("echo still served"));
}

TEST_F(ConnectionTest, ManyClientsAtOnceGetEveryReplyInOrder)
{
    // Well beyond the pool's threads, so that connections wait for one another.
    const int clients = clientsTheDescriptorsCarry(200);
    if (clients < 64)
        GTEST_SKIP() << "the descriptor limit carries only " << clients << " clients";
    constexpr int callsEach = 500;
    std::vector<std::unique_ptr<TestClient>> connections;
    for (int c = 0; c < clients; ++c) {
        connections.push_back(std::make_unique<TestClient>(serviceName));
        connections.back()->connection->resume();
    }
    // Every connection's calls go out before any reply is awaited, so they all are in flight together.
    for (int i = 0; i < callsEach; ++i) {
        for (auto& client : connections)
            client->call("echo:reply:", {Value(std::to_string(i))}, "echo");
    }
    for (auto& client : connections) {
        ASSERT_TRUE(client->log->waitUntil([](const auto& events) { return events.size() == callsEach; }));
        const auto events = client->log->events();
        // Replies on each connection must come back in the order their calls were sent.
        for (int i = 0; i < callsEach; ++i)
            ASSERT_EQ(events[i], "echo " + std::to_string(i));
    }
    // Every call reached the service exactly once.
    EXPECT_EQ(delegate->service->received, clients * callsEach);
}

TEST_F(ConnectionTest, AServiceThatReadsNothingHoldsNeitherTheCallerNorTheThreadsOfTheProcess)
{
    // More clients than the pool has threads, each with more calls waiting than a socket takes.
    const std::string deafName = "com.quorvel.test.deaf";
    // A bare listening socket at the path a Listener with this name would use; nothing ever reads
    // from the connections accepted on it.
    const posix::UniqueFd deafService = listenOnUnixSocket(socketPath(deafName, ServiceDomain::user).string());
    constexpr int clients = 40;
    constexpr int callsBeforeWelcome = 200;
    constexpr int callsAfterWelcome = 50;
    const Value payload(std::string(4 * 1024, 'x'));
    std::vector<std::unique_ptr<TestClient>> deafClients;
    for (int c = 0; c < clients; ++c) {
        deafClients.push_back(std::make_unique<TestClient>(deafName));
        deafClients.back()->connection->resume();
        // Each client queues 200 calls of 4 KiB before its connection is even accepted.
        for (int i = 0; i < callsBeforeWelcome; ++i)
            deafClients.back()->call("echo:reply:", {payload}, "echo");
    }
    std::vector<posix::UniqueFd> accepted;
    const auto welcome = encodeFrame(Frame{FrameType::welcome, {}, 0, {}});
    for (int c = 0; c < clients; ++c) {
        // Accepts the 40 pending connections in arrival order, which need not match deafClients,
        // and sends each the same welcome frame.
        accepted.emplace_back(::accept4(deafService.get(), nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_TRUE(accepted.back().valid());
        ASSERT_TRUE(writeAll(accepted.back().get(), welcome.data(), welcome.size()));
    }
    // 50 more calls each after the welcome, with nothing read on the other end, so each client's
    // socket can fill up.
    for (int i = 0; i < callsAfterWelcome; ++i) {
        for (auto& client : deafClients)
            client->call("echo:reply:", {payload}, "echo");
    }

    // A client of the real service must still get its answer while 40 clients wait on the deaf
    // one.
    TestClient served(serviceName);
    served.connection->resume();
    served.call("echo:reply:", {Value("served")}, "echo");
    EXPECT_TRUE(served.log->waitFor("echo served"));

    // When the service goes, every call still waiting fails; none is lost.
    accepted.clear();
    // Once the accepted sockets are closed, each client's 250 calls must all fail with the same
    // error, so no call is lost or answered.
    for (auto& client : deafClients) {
        ASSERT_TRUE(client->log->waitFor("interrupted"));
        EXPECT_EQ(client->log->count("error 4097"), callsBeforeWelcome + callsAfterWelcome);
    }
}

TEST(ServiceLifetimeTest, AServiceThatGoesAwayInterruptsAndTheNextMessageReconnects)
{
    TestRoot root;
    const std::string name = "com.quorvel.test.lifetime";
    // The unsigned peer can serve here, since this client sets no code-signing requirement.
    const auto peer = TestRoot::program("xpc_test_peer_unsigned").string();
    auto service = std::make_unique<ChildProcess>(std::vector<std::string>{peer, "service", name, "user"});
    ASSERT_EQ(service->readLine(), "ready");

    TestClient client(name);
    client.connection->resume();
    client.call("echo:reply:", {Value("one")}, "echo");
    ASSERT_TRUE(client.log->waitFor("echo one"));
    const pid_t firstPeer = client.connection->processIdentifier();
    // Left unanswered, so that the service's death has a pending call to fail.
    client.call("ignore:reply:", {Value("waiting")}, "ignored");

    // SIGKILL ends the service: the waiting call fails and the connection reports interrupted.
    service->kill();
    ASSERT_TRUE(client.log->waitFor("interrupted"));
    EXPECT_EQ(client.log->events(), (std::vector<std::string>{"echo one", "error 4097", "interrupted"}));

    // A new service under the same name, while the same client connection is used again.
    service = std::make_unique<ChildProcess>(std::vector<std::string>{peer, "service", name, "user"});
    ASSERT_EQ(service->readLine(), "ready");
    // The next call reconnects, and the peer's process identifier now names the new service.
    client.call("echo:reply:", {Value("two")}, "echo");
    ASSERT_TRUE(client.log->waitFor("echo two"));
    EXPECT_NE(client.connection->processIdentifier(), firstPeer);
    EXPECT_EQ(service->finish(), 0);
}

} // namespace
} // namespace platform::xpc
