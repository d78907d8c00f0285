#include "platform/testsupport/ChildProcess.h"
#include "TestClient.h"
#include "TestRoot.h"

#include "platform/xpc/UnixSocket.h"

#include <gtest/gtest.h>

namespace platform::xpc {
namespace {

using platform::testing::ChildProcess;
using testing::TestClient;
using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.activated";

/// Starts the peer as a service on `socket` passed as descriptor 3, with the activation variables given
/// (`$$` is the service's own pid).
std::unique_ptr<ChildProcess> startActivated(int socket, const std::string& variables)
{
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-c", variables + " exec \"$0\" \"$@\"",
                                 TestRoot::program("xpc_test_peer_unsigned").string(), "service", serviceName, "user"},
        ChildProcess::Options{{}, socket});
}

TEST(SocketActivationTest, AServiceListensOnThePassedSocketAsItsOwn)
{
    TestRoot root;
    posix::UniqueFd socket = listenOnUnixSocket(socketPath(serviceName, ServiceDomain::user).string());
    auto service = startActivated(socket.get(), "LISTEN_PID=$$ LISTEN_FDS=1");
    socket.reset();
    ASSERT_EQ(service->readLine(), "ready");

    TestClient client(serviceName);
    client.connection->resume();
    client.call("echo:reply:", {Value("activated")}, "echo");
    ASSERT_TRUE(client.log->waitFor("echo activated"));
    // The service listened again on the socket, so the peer a client sees is the service itself.
    EXPECT_EQ(client.connection->processIdentifier(), service->pid());
    EXPECT_EQ(service->finish(), 0);
}

TEST(SocketActivationTest, SocketsNotPlainlyMeantForThisProcessAreLeftAlone)
{
    for (const std::string variables : {"LISTEN_PID=1 LISTEN_FDS=1", "LISTEN_PID=$$ LISTEN_FDS=1x", "LISTEN_PID=$$x LISTEN_FDS=1",
                                        "LISTEN_PID=$$ LISTEN_FDS=-1", "LISTEN_FDS=1", "LISTEN_PID=$$ LISTEN_FDS=0"}) {
        SCOPED_TRACE(variables);
        TestRoot root;
        posix::UniqueFd socket = listenOnUnixSocket(socketPath(serviceName, ServiceDomain::user).string());
        auto service = startActivated(socket.get(), variables);
        // It makes its own socket, and finds the path taken by one that still answers.
        EXPECT_EQ(service->readLine().value_or("").rfind("failed Error Domain=NSPOSIXErrorDomain Code=98", 0), 0u);
        EXPECT_EQ(service->finish(), 1);
    }
}

} // namespace
} // namespace platform::xpc
