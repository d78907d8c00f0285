#include "ApplicationGroup.h"
#include "DaemonTestRoot.h"
#include "TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>


namespace qvdaemon {
namespace {

using ::testing::HasSubstr;
using platform::testing::ChildProcess;
using testing::DaemonTestRoot;

constexpr int floodingClients = 40;

std::unique_ptr<ChildProcess> clientAsNobody()
{
    return std::make_unique<ChildProcess>(testing::asApplicationUser({testing::testProgram("qvdaemon_test_client").string()}));
}

TEST(DaemonFlood, AnUnprivilegedUserHoldsBoundedConnectionsWhileTheApplicationIsServed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the daemon's clients demand a root service behind a root-owned socket: run as root";
    // The flooding user runs the application as installed, which the daemon serves.
    testing::enterNamespaceWithApplicationGroup();
    DaemonTestRoot root;
    // Anyone may knock on the service, as the service manager's socket allows.
    ::chmod(root.socket().c_str(), 0666);
    auto application = DaemonTestRoot::client("qvdaemon_test_client");
    ASSERT_EQ(application->ask("handshake"), R"(handshake {"currentVersion":"1.0.0"})");

    // A user of the machine starts signed clients that all connect and stay.
    std::vector<std::unique_ptr<ChildProcess>> flood;
    for (int i = 0; i < floodingClients; ++i) {
        flood.push_back(clientAsNobody());
        flood.back()->writeLine("handshake");
    }
    int served = 0;
    int refused = 0;
    for (auto& client : flood) {
        const std::string answer = client->readLine().value_or("(nothing)");
        if (answer == R"(handshake {"currentVersion":"1.0.0"})")
            ++served;
        else if (answer.rfind("failed Error Domain=NSCocoaErrorDomain Code=4099 ", 0) == 0)
            ++refused;
        else if (served + refused == 0)
            GTEST_SKIP() << "the test client could not run as nobody: " << answer;
    }
    EXPECT_EQ(served, 8) << "one user's connections are bounded";
    EXPECT_EQ(refused, floodingClients - 8);

    // The application is answered all along, by the same daemon.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(application->ask("install com.google.Chrome"), "install com.google.Chrome -> com.google.Chrome ok");
    EXPECT_EQ(::kill(root.service().pid(), 0), 0);
    EXPECT_EQ(application->ask("peer"), "peer " + std::to_string(root.service().pid()));
    EXPECT_THAT(root.daemonLogText(), HasSubstr(" of user 65534 running "));
    for (auto& client : flood)
        client->finish();
    EXPECT_EQ(application->finish(), 0);
}

} // namespace
} // namespace qvdaemon
