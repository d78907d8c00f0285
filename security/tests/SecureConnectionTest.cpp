/*
 * Runs end-to-end checks, which need root, that the code requirements are enforced on real
 * connections. A fixture builds a private platform root holding the build's trusted anchors and
 * points QV_PLATFORM_ROOT at it. One test serves a ping protocol behind a listener that demands
 * the application's requirement and runs two signed client programs against it. The other uses an
 * unsigned listener and copies a signed program to the blessed helper path. It then checks whether
 * a connection demanding the daemon's requirement gets a reply or an error.
 */
#include "security/QVSAXPCConnection.h"
#include "security/QVSAXPCListener.h"
#include "security/QVSAXPCTrustedExecutables.h"

#include "platform/testsupport/BuildFolder.h"
#include "platform/testsupport/TemporaryFolder.h"
#include "platform/xpc/PeerTrust.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace security {
namespace {

namespace fs = std::filesystem;
using platform::xpc::Arguments;
using platform::xpc::Connection;
using platform::xpc::Interface;
using platform::xpc::ValueKind;
using BuildType = QVSAXPCTrustedExecutables::BuildType;

constexpr const char* daemonName = "com.quorvel.QVInstallerApp.qvinstallerd";

// One method, ping:reply:, taking a string and replying with one string; both sides build their
// interfaces from it.
platform::xpc::ProtocolDeclaration pingProtocol()
{
    return {"Ping", {{"ping:reply:", {ValueKind::string}, std::vector{ValueKind::string}}}};
}

using platform::testing::buildFolder;

// Client programs are looked up beside this test in the build folder.
fs::path program(const std::string& name)
{
    return buildFolder() / "security/tests" / name;
}

class Pong : public platform::xpc::ExportedObject {
public:
    void invoke(const std::string&, const Arguments&, platform::xpc::Reply reply) override
    {
        // Counts calls so a test can confirm that a rejected client never reached the exported
        // object.
        ++received;
        reply({platform::xpc::Value("pong")});
    }
    std::atomic<int> received{0};
};

/// Serves pings, demanding the application's requirement of each connection as the daemon does, or nothing.
class ServePing : public platform::xpc::ListenerDelegate {
public:
    explicit ServePing(bool demandApplication) : demandApplication_(demandApplication) {}

    // When demandApplication is set, the requirement goes on each accepted connection before it is
    // resumed, as setCodeSigningRequirement requires.
    bool shouldAcceptNewConnection(const std::shared_ptr<Connection>& connection) override
    {
        if (demandApplication_)
            setCodeSigningRequirement(*connection, QVSAXPCTrustedExecutables::installerApp(BuildType::production));
        connection->setExportedInterface(Interface::withProtocol(pingProtocol()));
        connection->setExportedObject(pong);
        connection->resume();
        return true;
    }
    std::shared_ptr<Pong> pong = std::make_shared<Pong>();

private:
    bool demandApplication_;
};

/// A platform root of root's that trusts the build's anchors; these tests speak to privileged services.
class SecureConnectionTest : public ::testing::Test {
protected:
    // Skips rather than fails without root. Mode 0755 on the root and run folders lets the
    // unprivileged client processes walk in.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "privileged services need root; run this test as root";
        ::chmod(root.path().c_str(), 0755);
        fs::create_directories(root / "Library/Security");
        fs::create_directories(root / "Library/PrivilegedHelperTools");
        fs::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0755);
        // Copies the build's anchors into the private root's Library/Security, which the fixture
        // relies on for trusting the build's signatures.
        fs::copy_file(buildFolder() / "codesign/QVTrustedAnchors.pem", root / "Library/Security/QVTrustedAnchors.pem");
        ::setenv("QV_PLATFORM_ROOT", root.path().c_str(), 1);
    }
    // Clears the variable so it does not outlive this fixture's temporary root.
    void TearDown() override { ::unsetenv("QV_PLATFORM_ROOT"); }

    platform::testing::TemporaryFolder root;
};

// Runs a client with the service name as its one argument and returns everything it printed; the
// exit status is not checked.
std::string runClient(const std::string& name, const std::string& service)
{
    const std::string command = program(name).string() + " " + service;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    // fgets reads at most 255 characters at a time, so longer output arrives in pieces that are
    // appended in order.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    ::pclose(pipe);
    return output;
}

TEST_F(SecureConnectionTest, TheListenerServesOnlyTheSignedApplication)
{
    auto delegate = std::make_shared<ServePing>(true);
    QVSAXPCListener listener(daemonName, QVSAXPCTrustedExecutables::installerApp(BuildType::production));
    listener.setDelegate(delegate);
    listener.resume();

    // The program signed as the application gets a reply; the one signed as the daemon gets an
    // error code instead.
    EXPECT_EQ(runClient("security_signed_as_app", daemonName), "reply pong\n");
    EXPECT_EQ(runClient("security_signed_as_daemon", daemonName), "error 4102\n");
    // Exactly one ping reached Pong, the application's; the rejected client's never did.
    EXPECT_EQ(delegate->pong->received, 1);
}

TEST_F(SecureConnectionTest, TheApplicationsConnectionDemandsTheBlessedDaemon)
{
    // This unsigned test process stands in for the daemon; the blessed copy on disk is what vouches for it.
    platform::xpc::Listener listener(daemonName, platform::xpc::ServiceDomain::system);
    // No requirement is demanded of clients here, so only the client side's demand is under test.
    auto delegate = std::make_shared<ServePing>(false);
    listener.setDelegate(delegate);
    listener.resume();

    for (const auto& [blessed, expected] : std::vector<std::pair<std::string, std::string>>{
             {"security_signed_as_daemon", "pong"},
             {"security_signed_as_app", "error 4102"},
         }) {
        SCOPED_TRACE(blessed);
        // Overwrites the blessed copy on each pass, so the second case replaces the daemon-signed
        // program with the application-signed one.
        fs::copy_file(program(blessed), platform::xpc::blessedHelperPath(daemonName), fs::copy_options::overwrite_existing);

        // Uses the daemon's production requirement; the first case expects it to be met and the
        // second expects an error.
        auto connection = QVSAXPCConnection::create(daemonName, platform::xpc::connectionPrivileged,
                                                    QVSAXPCTrustedExecutables::installerDaemon(BuildType::production));
        connection->setRemoteObjectInterface(Interface::withProtocol(pingProtocol()));
        connection->activate();

        std::mutex mutex;
        std::condition_variable changed;
        std::string outcome;
        // Either the reply or the error handler stores its text under the lock and wakes the
        // waiting thread.
        auto finish = [&](const std::string& text) {
            std::lock_guard lock(mutex);
            outcome = text;
            changed.notify_all();
        };
        connection->remoteObjectProxyWithErrorHandler([&](const platform::Error& error) {
            finish("error " + std::to_string(error.code()));
        }).send("ping:reply:", {platform::xpc::Value("ping")}, [&](const Arguments& reply) { finish(reply.at(0).string()); });
        std::unique_lock lock(mutex);
        // Waits up to a minute for a non-empty outcome; the predicate also covers spurious wakeups
        // and a notify that came before the wait.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return !outcome.empty(); }));
        EXPECT_EQ(outcome, expected);
        // Invalidates before the next pass replaces the blessed program and opens a fresh
        // connection.
        connection->invalidate();
    }
}

} // namespace
} // namespace security
