#include "platform/testsupport/ChildProcess.h"
#include "TestClient.h"
#include "TestRoot.h"

#include "platform/xpc/PeerTrust.h"
#include "platform/xpc/UnixSocket.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::xpc {
namespace {

using platform::testing::ChildProcess;
using testing::TestClient;
using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.privileged";

/// A root platform root with the run folder, and a client of the privileged service that demands the
/// test peer's requirement.
class PrivilegedServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a privileged service needs root; run this test as root";
        std::filesystem::create_directories(runFolder());
        ::chmod(runFolder().c_str(), 0755);
        std::filesystem::create_directories(blessedHelperPath(serviceName).parent_path());
    }

    std::filesystem::path runFolder() const { return root.path() / "run"; }

    void bless(const std::string& program)
    {
        std::filesystem::copy_file(TestRoot::program(program), blessedHelperPath(serviceName),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    /// The events of one call from a fresh client.
    std::vector<std::string> callService()
    {
        TestClient client(serviceName, connectionPrivileged);
        client.connection->setCodeSigningRequirement(TestRoot::peerRequirement());
        client.connection->resume();
        client.call("echo:reply:", {Value("hello")}, "echo");
        client.log->waitUntil([](const auto& events) {
            return !events.empty() && (events.front() == "echo hello" || events.back() == "invalidated");
        });
        return client.log->events();
    }

    TestRoot root;
};

const std::vector<std::string> served{"echo hello"};
const std::vector<std::string> refused{"error 4102", "invalidated"};

TEST_F(PrivilegedServiceTest, OnlyARootServiceBehindARootFolderWithASatisfyingBlessedHelperIsTrusted)
{
    auto delegate = std::make_shared<testing::RecordingDelegate>();
    Listener listener(serviceName, ServiceDomain::system);
    listener.setDelegate(delegate);
    listener.resume();
    // This test process, the service here, is not signed: only its blessed copy on disk can vouch for it.

    bless("xpc_test_peer");
    EXPECT_EQ(callService(), served);

    bless("xpc_test_peer_other_team");
    EXPECT_EQ(callService(), refused) << "blessed helper signed by another team";

    std::filesystem::remove(blessedHelperPath(serviceName));
    EXPECT_EQ(callService(), refused) << "no blessed helper";

    bless("xpc_test_peer");
    ::chmod(runFolder().c_str(), 0777);
    EXPECT_EQ(callService(), refused) << "run folder writable by others";
    ::chmod(runFolder().c_str(), 0775);
    EXPECT_EQ(callService(), refused) << "run folder writable by its group";
    ::chmod(runFolder().c_str(), 0755);
    ASSERT_EQ(::chown(runFolder().c_str(), 65534, 65534), 0);
    EXPECT_EQ(callService(), refused) << "run folder owned by another user";
    ASSERT_EQ(::chown(runFolder().c_str(), 0, 0), 0);
    EXPECT_EQ(callService(), served);

    EXPECT_EQ(delegate->service->received, 2);
}

TEST_F(PrivilegedServiceTest, AServiceStartedFromASignedExecutableVouchesForItself)
{
    ChildProcess service({TestRoot::program("xpc_test_peer").string(), "service", serviceName, "system"});
    ASSERT_EQ(service.readLine(), "ready");
    EXPECT_EQ(callService(), served);
    EXPECT_EQ(service.finish(), 0);
}

TEST_F(PrivilegedServiceTest, AServiceThatDoesNotRunAsRootIsRefused)
{
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv is needed to run the service as another user";
    bless("xpc_test_peer");
    // Root makes the socket in root's folder, as the service manager would; the service that listens on
    // it runs as nobody.
    const auto path = socketPath(serviceName, ServiceDomain::system);
    posix::UniqueFd socket = listenOnUnixSocket(path.string());
    ::chmod(path.c_str(), 0666);
    ChildProcess service({"/bin/sh", "-c", "LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" \"$@\"", "/usr/bin/setpriv",
                          "--reuid=65534", "--regid=65534", "--clear-groups", TestRoot::program("xpc_test_peer").string(),
                          "service", serviceName, "system"},
                         ChildProcess::Options{{}, socket.get()});
    socket.reset();
    const std::string ready = service.readLine().value_or("(nothing)");
    if (ready != "ready")
        GTEST_SKIP() << "the service could not run as nobody: " << ready;
    EXPECT_EQ(callService(), refused);
    EXPECT_EQ(service.finish(), 0);
}

} // namespace
} // namespace platform::xpc
