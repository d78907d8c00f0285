/*
 * Tests the bounds a listener keeps on its connections. ConnectionBudget's counts of connections
 * and buffered bytes are tested on their own first. Then a live Listener faces raw peers that
 * idle, send half a frame, hoard buffer space or never read their answers, and a delegate that
 * fails. RawPeer speaks the wire format directly, writing hand-built length prefixes and reading
 * frames through FrameReader, while TestClient stands in for a well-behaved client that must keep
 * being served.
 */
#include "TestClient.h"
#include "TestRoot.h"

#include "platform/xpc/ConnectionBudget.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/UnixSocket.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

namespace platform::xpc {
namespace {

using testing::TestClient;
using testing::TestRoot;
using namespace std::chrono_literals;

constexpr const char* serviceName = "com.quorvel.test.bounded";

TEST(ConnectionBudgetTest, ConnectionsAreBoundedInAllAndPerUserOtherThanRoot)
{
    ConnectionLimits limits;
    limits.maximumConnections = 4;
    limits.maximumConnectionsPerUser = 2;
    ConnectionBudget budget(limits);
    // As these expectations show, admit answers false for each connection within the bounds and
    // true for one that would pass them: with 2 per user, user 65534's third is refused.
    EXPECT_FALSE(budget.admit(65534));
    EXPECT_FALSE(budget.admit(65534));
    EXPECT_TRUE(budget.admit(65534)) << "a third for one user";
    EXPECT_FALSE(budget.admit(0));
    // Root's two connections bring the total to four, so a fifth, from user 1000, is refused.
    EXPECT_FALSE(budget.admit(0)) << "root is bounded only by the overall limit";
    EXPECT_TRUE(budget.admit(1000)) << "a fifth in all";
    // Releasing one of 65534's leaves three in all, so user 1000 fits as the fourth, after which
    // 65534 is refused again.
    budget.release(65534);
    EXPECT_FALSE(budget.admit(1000));
    EXPECT_TRUE(budget.admit(65534));
}

TEST(ConnectionBudgetTest, BufferedBytesBeyondEachConnectionsShareAreBoundedTogether)
{
    ConnectionLimits limits;
    limits.bufferedBytesPerConnection = 100;
    limits.sharedBufferedBytes = 300;
    ConnectionBudget budget(limits);
    // Here rebuffer answers true when the growth is allowed. Each buffer's first 100 bytes are its
    // own share, and only the excess draws on the shared 300.
    EXPECT_TRUE(budget.rebuffer(0, 100)) << "within its own share";
    EXPECT_TRUE(budget.rebuffer(0, 300));
    EXPECT_TRUE(budget.rebuffer(0, 200));
    // A buffer of 101 bytes is 1 beyond its share, after 200 and then 100 shared bytes have left
    // the pool empty.
    EXPECT_FALSE(budget.rebuffer(0, 101)) << "the shared bytes are taken";
    // Shrinking the 300-byte buffer to nothing returns its 200 shared bytes.
    EXPECT_TRUE(budget.rebuffer(300, 0));
    EXPECT_TRUE(budget.rebuffer(0, 300)) << "what one gave back";
}

/// A raw peer: a socket and the frames it reads.
struct RawPeer {
    // Connects straight to the listener's socket file, without Connection, so the test controls
    // every byte sent.
    explicit RawPeer(const std::filesystem::path& path) : socket(connectUnixSocket(path.string())) {}

    /// The next frame's type, or nothing when the stream ended (or, as a guard, nothing came for 10 s).
    std::optional<FrameType> nextFrame()
    {
        for (;;) {
            // A frame may already be complete in the reader from an earlier recv, so the reader is
            // asked before waiting on the socket.
            if (auto frame = reader.next())
                return frame->type;
            pollfd entry{socket.get(), POLLIN, 0};
            if (::poll(&entry, 1, 10'000) <= 0)
                throw std::runtime_error("nothing came");
            std::uint8_t buffer[4096];
            const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
            // A recv that answers 0 (the end of the stream) or fails ends the frames.
            if (count <= 0)
                return std::nullopt;
            reader.append(buffer, static_cast<std::size_t>(count));
        }
    }

    bool stillOpen() const
    {
        std::uint8_t byte;
        // The socket is open when a nonblocking read fails with EAGAIN; a read of 0 bytes (the
        // service closed it) or any data gives false.
        return ::recv(socket.get(), &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
    }

    /// The prefix of a frame of `size` bytes and the first `sent` bytes of its body.
    void beginFrame(std::uint32_t size, std::size_t sent)
    {
        // The 4-byte big-endian length prefix: for 1000 the bytes are 0, 0, 3 and 232.
        std::vector<std::uint8_t> bytes{std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8),
                                        std::uint8_t(size)};
        // Only `sent` filler bytes of the announced body follow, leaving the frame unfinished.
        bytes.resize(bytes.size() + sent, 0xa5);
        ASSERT_TRUE(writeAll(socket.get(), bytes.data(), bytes.size()));
    }

    posix::UniqueFd socket;
    FrameReader reader;
};

class ConnectionLimitsTest : public ::testing::Test {
protected:
    void start(ConnectionLimits limits)
    {
        listener.setConnectionLimits(limits);
        listener.setDelegate(delegate);
        listener.resume();
    }

    TestRoot root;
    std::shared_ptr<testing::RecordingDelegate> delegate = std::make_shared<testing::RecordingDelegate>();
    Listener listener{serviceName, ServiceDomain::user};
};

TEST_F(ConnectionLimitsTest, IdleAndHalfSentConnectionsTimeOut)
{
    ConnectionLimits limits;
    limits.idleTimeout = 200ms;
    limits.partialFrameTimeout = 300ms;
    start(limits);

    RawPeer idle(listener.socketPath());
    RawPeer halfSent(listener.socketPath());
    ASSERT_EQ(idle.nextFrame(), FrameType::welcome);
    ASSERT_EQ(halfSent.nextFrame(), FrameType::welcome);
    // Announces 1000 bytes and sends 10, so this peer is stuck inside a frame rather than idle.
    halfSent.beginFrame(1000, 10);
    // Each is told why, then closed.
    EXPECT_EQ(idle.nextFrame(), FrameType::refusal);
    EXPECT_EQ(idle.nextFrame(), std::nullopt);
    EXPECT_EQ(halfSent.nextFrame(), FrameType::refusal);
    EXPECT_EQ(halfSent.nextFrame(), std::nullopt);

    // A client that keeps talking is not idle.
    TestClient client(serviceName);
    client.connection->resume();
    // Three round trips on one connection; the idle timeout must not end it meanwhile.
    for (int i = 0; i < 3; ++i) {
        client.call("echo:reply:", {Value(std::to_string(i))}, "echo");
        ASSERT_TRUE(client.log->waitFor("echo " + std::to_string(i)));
    }
    EXPECT_EQ(client.log->count("invalidated"), 0);
}

TEST_F(ConnectionLimitsTest, UnfinishedFramesAreBoundedInAllWhileOthersAreServed)
{
    ConnectionLimits limits;
    limits.bufferedBytesPerConnection = 1024;
    limits.sharedBufferedBytes = 4096;
    start(limits);

    std::vector<std::unique_ptr<RawPeer>> hoarders;
    for (int i = 0; i < 3; ++i) {
        hoarders.push_back(std::make_unique<RawPeer>(listener.socketPath()));
        ASSERT_EQ(hoarders.back()->nextFrame(), FrameType::welcome);
        // Each hoarder sends 3000 bytes, 1976 beyond its own 1024. Two take 3952 of the shared
        // 4096, and a third would need 5928.
        hoarders.back()->beginFrame(maximumFrameBodySize, 3000);
    }
    // Two fit beside each other; the one that would pass the shared bound is refused, which also
    // means that the other two were charged already.
    std::vector<pollfd> entries;
    for (auto& hoarder : hoarders)
        entries.push_back({hoarder->socket.get(), POLLIN, 0});
    // Waits until at least one socket is readable; the refusal frame sent to the refused hoarder
    // makes its socket readable.
    ASSERT_GT(::poll(entries.data(), entries.size(), 10'000), 0);
    std::size_t refused = 0;
    std::size_t open = 0;
    for (std::size_t i = 0; i < hoarders.size(); ++i) {
        if (entries[i].revents != 0) {
            EXPECT_EQ(hoarders[i]->nextFrame(), FrameType::refusal);
            ++refused;
        } else if (hoarders[i]->stillOpen()) {
            ++open;
        }
    }
    EXPECT_EQ(refused, 1u);
    EXPECT_EQ(open, 2u);

    TestClient client(serviceName);
    client.connection->resume();
    client.call("echo:reply:", {Value("small frames pass")}, "echo");
    EXPECT_TRUE(client.log->waitFor("echo small frames pass"));
}

TEST_F(ConnectionLimitsTest, APeerThatTakesNoAnswersIsEndedWithoutHoldingTheService)
{
    ConnectionLimits limits;
    // A 64 KiB bound on the answers not yet sent to one peer.
    limits.unsentBytesPerConnection = 64 * 1024;
    start(limits);

    RawPeer deaf(listener.socketPath());
    ASSERT_EQ(deaf.nextFrame(), FrameType::welcome);
    // Each call carries 8 KiB, so 200 answers come to about 1.6 MB, far beyond the 64 KiB bound.
    const auto call = encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value(std::string(8 * 1024, 'x'))}});
    constexpr int calls = 200;
    int written = 0;
    // Stops at the first failed write, which can come before all 200 calls are out once the
    // service ends the connection.
    while (written < calls && writeAll(deaf.socket.get(), call.data(), call.size()))
        ++written;

    // Meanwhile others are served: the service waits for no one.
    TestClient client(serviceName);
    client.connection->resume();
    client.call("echo:reply:", {Value("served")}, "echo");
    EXPECT_TRUE(client.log->waitFor("echo served"));

    // The deaf peer gets what its socket held, then the end: far from every answer.
    int answers = 0;
    // Reads to the end of the stream, counting the reply frames that reached the socket before it
    // ended.
    while (auto type = deaf.nextFrame()) {
        if (*type == FrameType::reply)
            ++answers;
    }
    EXPECT_LT(answers, calls);
}

/// A delegate that fails on its first connection.
class ThrowingOnce : public testing::RecordingDelegate {
public:
    bool shouldAcceptNewConnection(const std::shared_ptr<Connection>& connection) override
    {
        // exchange returns the old value, so only the first call, even among concurrent
        // connections, sees false and throws.
        if (!thrown.exchange(true))
            throw std::runtime_error("the delegate failed");
        return RecordingDelegate::shouldAcceptNewConnection(connection);
    }
    std::atomic<bool> thrown{false};
};

TEST_F(ConnectionLimitsTest, AFailingDelegateEndsOnlyThatConnection)
{
    auto throwing = std::make_shared<ThrowingOnce>();
    listener.setDelegate(throwing);
    listener.resume();

    TestClient failed(serviceName);
    failed.connection->resume();
    failed.call("echo:reply:", {Value("lost")}, "echo");
    // The connection whose acceptance threw ends, and its pending call is interrupted.
    ASSERT_TRUE(failed.log->waitFor("interrupted"));

    TestClient served(serviceName);
    served.connection->resume();
    served.call("echo:reply:", {Value("served")}, "echo");
    EXPECT_TRUE(served.log->waitFor("echo served"));
}

} // namespace
} // namespace platform::xpc
