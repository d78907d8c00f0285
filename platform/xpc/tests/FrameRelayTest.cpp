/*
 * Runs FrameRelay on its own thread between two socket pairs. The test reads and writes raw frames
 * at the link end, standing for the process that started the relay, and at the service end. The
 * relay passes nothing from the link until the service's welcome has gone through. It then checks
 * each link frame against the test protocol's interface and forwards it unchanged, while frames
 * from the service come back unchanged. run returns true when a side ends between frames and false
 * on a refused or cut frame. Either way the fixture then closes the relay's ends, so the test sees
 * both streams end.
 */
#include "TestProtocol.h"

#include "platform/posix/UniqueFd.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameRelay.h"
#include "platform/xpc/UnixSocket.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace platform::xpc {
namespace {

using Bytes = std::vector<std::uint8_t>;
using posix::UniqueFd;

/// A relay on a thread of its own between two socket pairs, the test holding the far end of each: the
/// link, as the process that started the relay, and the service.
class FrameRelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int link[2];
        int service[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link), 0);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, service), 0);
        // Index 0 of each pair stays with the test and index 1 goes to the relay, so closing one
        // of the test's ends is what the relay sees as a hang-up.
        link_.reset(link[0]);
        relayLink_.reset(link[1]);
        service_.reset(service[0]);
        relayService_.reset(service[1]);
        // relayed_ holds the relay's result. Closing both relay ends after run returns is what
        // lets readFrame on the test's ends report the end of the stream.
        relayed_ = std::async(std::launch::async, [this] {
            const bool clean = FrameRelay(relayLink_.get(), relayService_.get(), interface_).run();
            // As the gate does: both ends go with the relay.
            relayLink_.reset();
            relayService_.reset();
            return clean;
        });
    }

    void TearDown() override
    {
        // Closing the test's ends first lets a relay that is still running see both hang-ups and
        // return, so the wait ends. valid() is false once ended() has already taken the result.
        link_.reset();
        service_.reset();
        if (relayed_.valid())
            relayed_.wait();
    }

    static void write(int socket, const Bytes& bytes) { ASSERT_TRUE(writeAll(socket, bytes.data(), bytes.size())); }
    static void write(int socket, const Frame& frame) { write(socket, encodeFrame(frame)); }

    /// The bytes of the next frame on `socket`, or nothing when the stream ends first.
    static std::optional<Bytes> readFrame(int socket)
    {
        Bytes bytes;
        const auto take = [&](std::size_t count) {
            while (count > 0) {
                std::uint8_t buffer[4096];
                // recv may return fewer bytes than asked for, so the loop reads until count bytes
                // have arrived; a return of 0 (end of stream) or an error gives up.
                const ssize_t got = ::recv(socket, buffer, std::min(count, sizeof buffer), 0);
                if (got <= 0)
                    return false;
                bytes.insert(bytes.end(), buffer, buffer + got);
                count -= static_cast<std::size_t>(got);
            }
            return true;
        };
        if (!take(frameLengthPrefixSize))
            return std::nullopt;
        // Example: the prefix 00 00 00 2a makes size 42, and 42 more bytes are read. The returned
        // bytes keep the prefix, so they compare directly with encodeFrame's output.
        const std::size_t size = (std::size_t{bytes[0]} << 24) | (std::size_t{bytes[1]} << 16) | (std::size_t{bytes[2]} << 8) | bytes[3];
        if (!take(size))
            return std::nullopt;
        return bytes;
    }

    /// Whether anything, or the end of the stream, waits on `socket` now.
    static bool holdsAnything(int socket)
    {
        pollfd ready{socket, POLLIN, 0};
        // A zero timeout makes this a check of the moment, not a wait; the end of the stream also
        // counts as readable.
        return ::poll(&ready, 1, 0) > 0;
    }

    /// The relay's answer once it ended; a relay still running a while later fails the test (and its
    /// ends are closed, which ends it).
    bool ended()
    {
        // Closing the test's ends makes a stuck relay return, so the get below does not hang the
        // suite.
        if (relayed_.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the relay still runs";
            link_.reset();
            service_.reset();
        }
        // get can be called once; afterwards relayed_ is no longer valid, which TearDown checks
        // for.
        return relayed_.get();
    }

    void welcome()
    {
        // The welcome carries no selector, identifier or arguments, and it must reach the link
        // byte for byte.
        const Bytes welcomeFrame = encodeFrame(Frame{FrameType::welcome, {}, 0, {}});
        write(service_.get(), welcomeFrame);
        EXPECT_EQ(readFrame(link_.get()), welcomeFrame);
    }

    const Interface interface_ = Interface::withProtocol(testing::testProtocol());
    UniqueFd link_;
    UniqueFd relayLink_;
    UniqueFd service_;
    UniqueFd relayService_;
    std::future<bool> relayed_;
};

TEST_F(FrameRelayTest, DeclaredCallsGoToTheServiceAndWhatItSendsComesBack)
{
    welcome();
    // A call that takes a reply carries a nonzero identifier, and a notification carries 0, as the
    // refused cases below require.
    const Bytes call = encodeFrame(Frame{FrameType::call, "echo:reply:", 7, {Value("hello")}});
    const Bytes notification = encodeFrame(Frame{FrameType::call, "notify:", 0, {Value()}});
    write(link_.get(), call);
    write(link_.get(), notification);
    EXPECT_EQ(readFrame(service_.get()), call);
    EXPECT_EQ(readFrame(service_.get()), notification);

    const Bytes reply = encodeFrame(Frame{FrameType::reply, {}, 7, {Value("hello")}});
    const Bytes refusal = encodeFrame(Frame{FrameType::refusal, {}, 0, {Value(platform::Error("NSCocoaErrorDomain", 4099, "ended"))}});
    write(service_.get(), reply);
    write(service_.get(), refusal);
    EXPECT_EQ(readFrame(link_.get()), reply);
    EXPECT_EQ(readFrame(link_.get()), refusal);

    // The service ends the connection after its refusal; the link's end follows.
    service_.reset();
    // nullopt here means the relay closed the link end.
    EXPECT_EQ(readFrame(link_.get()), std::nullopt);
    EXPECT_TRUE(ended());
}

TEST_F(FrameRelayTest, NothingOfTheLinkIsReadBeforeTheServicesWelcome)
{
    const Bytes call = encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value("early")}});
    write(link_.get(), call);
    // Once the relay passed on what the service sent, it had read the link too, were it reading it.
    const Bytes stray = encodeFrame(Frame{FrameType::reply, {}, 5, {Value("before the welcome")}});
    write(service_.get(), stray);
    EXPECT_EQ(readFrame(link_.get()), stray);
    // The call written before the welcome has still not reached the service.
    EXPECT_FALSE(holdsAnything(service_.get()));

    welcome();
    // Once the welcome has passed, the waiting call goes through.
    EXPECT_EQ(readFrame(service_.get()), call);
}

TEST_F(FrameRelayTest, ALinkThatHangsUpBeforeTheWelcomeEndsTheRelayWithNothingPassedOn)
{
    write(link_.get(), Frame{FrameType::call, "echo:reply:", 1, {Value("early")}});
    link_.reset();
    // A hang-up before any welcome still ends cleanly, and the call written before it is dropped.
    EXPECT_TRUE(ended());
    EXPECT_EQ(readFrame(service_.get()), std::nullopt);
}

struct Refused {
    const char* name;
    const char* what;
    Bytes bytes;
};

class RefusedFromTheLink : public FrameRelayTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedFromTheLink, EndsBothSidesAndNothingReachesTheService)
{
    welcome();
    write(link_.get(), GetParam().bytes);
    // Any refused frame makes run return false, and the relay's ends close on both sides.
    EXPECT_FALSE(ended());
    EXPECT_EQ(readFrame(service_.get()), std::nullopt) << GetParam().what;
    EXPECT_EQ(readFrame(link_.get()), std::nullopt);
}

// A prefix with no body after it is enough for the relay to refuse on the length alone.
Bytes lengthPrefixOnly(std::uint32_t length)
{
    return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length)};
}

INSTANTIATE_TEST_SUITE_P(
    FrameRelay, RefusedFromTheLink,
    ::testing::Values(
        Refused{"UndeclaredSelector", "a selector the interface does not declare", encodeFrame(Frame{FrameType::call, "unlink:reply:", 1, {Value("x")}})},
        Refused{"ArgumentOfAnotherKind", "an argument of another kind", encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value(Data{1})}})},
        Refused{"OneArgumentTooMany", "one argument too many", encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value("a"), Value("b")}})},
        Refused{"ReplyTakingCallWithoutIdentifier", "a call that takes a reply, without its identifier", encodeFrame(Frame{FrameType::call, "echo:reply:", 0, {Value("a")}})},
        Refused{"NotificationWithIdentifier", "a call that takes none, with an identifier", encodeFrame(Frame{FrameType::call, "notify:", 3, {Value("a")}})},
        Refused{"Reply", "a reply", encodeFrame(Frame{FrameType::reply, {}, 1, {Value("a")}})},
        Refused{"Welcome", "a welcome", encodeFrame(Frame{FrameType::welcome, {}, 0, {}})},
        Refused{"Refusal", "a refusal", encodeFrame(Frame{FrameType::refusal, {}, 0, {Value(platform::Error("D", 1, "d"))}})},
        Refused{"NotAFrame", "a body that is not a frame", Bytes{0, 0, 0, 1, 0xff}},
        Refused{"LengthOverTheLimit", "a length over the limit", lengthPrefixOnly(maximumFrameBodySize + 1)}),
    [](const ::testing::TestParamInfo<Refused>& refused) { return std::string(refused.param.name); });

TEST_F(FrameRelayTest, AStreamCutInsideAFrameIsAFault)
{
    welcome();
    const Bytes call = encodeFrame(Frame{FrameType::call, "echo:reply:", 7, {Value("hello")}});
    // The frame is two bytes short, and only the writing half is shut, so the relay sees the
    // stream end inside a frame while the socket stays open for reading.
    write(link_.get(), Bytes(call.begin(), call.end() - 2));
    ::shutdown(link_.get(), SHUT_WR);
    EXPECT_FALSE(ended());
    EXPECT_EQ(readFrame(service_.get()), std::nullopt);
}

TEST_F(FrameRelayTest, ALinkThatEndsBetweenFramesEndsTheServicesSideCleanly)
{
    welcome();
    link_.reset();
    // Ending between frames counts as clean, and the service's end then closes too.
    EXPECT_TRUE(ended());
    EXPECT_EQ(readFrame(service_.get()), std::nullopt);
}

} // namespace
} // namespace platform::xpc
