/*
 * Runs the daemon as real runtime units of the service manager, under the installed sandbox
 * drop-in, in a private root made under /run. The test then drives it with the test client running
 * as the unprivileged application user. SetUp lays out the root, writes a socket unit, a service
 * unit and two drop-ins, then reloads and starts only the socket. The test checks the client's
 * answers, the mode of a descriptor the sandboxed daemon wrote, and the live rating from
 * `systemd-analyze security`. TearDown stops the units, deletes their files, reloads again and
 * removes the root.
 */
#include "ApplicationGroup.h"
#include "CommandOutput.h"
#include "ServiceManagerNamespace.h"

#include "platform/testsupport/BuildFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvdaemon::testing::runCommandLine;

// The label names the helper executable under PrivilegedHelperTools and, with ".sock" added, the
// socket file under the root's run folder.
constexpr const char* label = "com.quorvel.QVInstallerApp.qvinstallerd";

/// The daemon run by the service manager under the installed sandbox, on a socket of its own and with
/// a platform root of its own, as a pair of runtime units that go away with the test.
class SandboxedService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here, before anything is made, leaves unit empty, and TearDown takes that as
        // "nothing to undo".
        if (const std::string why = qvdaemon::testing::serviceManagerUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        // Outside /tmp, /var/tmp and /home, which the sandbox hides.
        std::string pattern = "/run/qvinstallerd-sandbox-XXXXXX";
        // mkdtemp fills in the Xs in place, so pattern holds the new path. The folder comes out
        // 0700, which is why it is opened to 0755 for the unprivileged client.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ::chmod(root.c_str(), 0755);
        fs::create_directories(root / "Library/Security");
        fs::copy_file(platform::testing::buildFolder() / "codesign/QVTrustedAnchors.pem", root / "Library/Security/QVTrustedAnchors.pem");
        fs::create_directories(root / "Library/PrivilegedHelperTools");
        // copy_file throws if the target exists; the freshly made root is empty, so it cannot.
        fs::copy_file(QV_DAEMON_EXECUTABLE, root / "Library/PrivilegedHelperTools" / label);
        fs::copy_file(QV_TEST_CLIENT, root / "client");
        // The socket folder must be traversable by the unprivileged client; the socket itself is
        // made 0666 by the unit.
        fs::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0755);

        // Adding the pid keeps concurrent runs from writing the same unit files.
        unit = "qvinstallerd-sandbox-test-" + std::to_string(::getpid());
        const fs::path units = "/run/systemd/system";
        // With no Service= line, the socket activates the service unit of the same base name on
        // the first connection.
        std::ofstream(units / (unit + ".socket")) << "[Socket]\nListenStream=" << (root / "run" / label).string()
                                                  << ".sock\nSocketMode=0666\n";
        std::ofstream(units / (unit + ".service"))
            << "[Service]\nExecStart=" << (root / "Library/PrivilegedHelperTools" / label).string()
            << "\nEnvironment=QV_PLATFORM_ROOT=" << root.string() << "\n";
        // Drop-ins in "<unit>.service.d" apply to that service; sandbox.conf is the installed
        // drop-in copied unchanged.
        const fs::path dropIns = units / (unit + ".service.d");
        fs::create_directories(dropIns);
        fs::copy_file(QV_SANDBOX_DROP_IN, dropIns / "sandbox.conf");
        // The same rules for this root's Library as for the machine's.
        std::ofstream(dropIns / "root.conf") << "[Service]\nReadWritePaths=" << (root / "Library").string()
                                             << "\nReadOnlyPaths=" << (root / "Library/PrivilegedHelperTools").string() << " "
                                             << (root / "Library/Security").string() << "\n";
        // The reload is needed before the start, or the service manager does not know the new
        // files.
        ASSERT_EQ(runCommandLine("systemctl daemon-reload").status, 0);
        const auto started = runCommandLine("systemctl start " + unit + ".socket");
        ASSERT_EQ(started.status, 0) << started.text;
    }

    void TearDown() override
    {
        if (unit.empty())
            return;
        // The service may be running after a connection, so both units are stopped; the status is
        // ignored so cleanup always continues.
        runCommandLine("systemctl stop " + unit + ".socket " + unit + ".service");
        // The error_code overloads keep a failed removal from throwing inside TearDown.
        std::error_code ignored;
        for (const char* suffix : {".socket", ".service", ".service.d"})
            fs::remove_all(fs::path("/run/systemd/system") / (unit + suffix), ignored);
        runCommandLine("systemctl daemon-reload");
        // The root goes last, after the service that runs an executable inside it has stopped.
        fs::remove_all(root, ignored);
    }

    /// The client's answers to the requests, run as an unprivileged user as the installed application runs.
    std::string ask(const std::string& requests) const
    {
        ::chmod((root / "client").c_str(), 0755);
        std::string client;
        for (const auto& word : qvdaemon::testing::asApplicationUser({(root / "client").string()}))
            client += word + " ";
        // The requests carry literal "\n" escapes, which printf turns into the newlines the client
        // reads line by line. The variable assignment puts QV_PLATFORM_ROOT into the environment
        // of the setpriv command line.
        return runCommandLine("printf '" + requests + "' | QV_PLATFORM_ROOT=" + root.string() + " " + client).text;
    }

    fs::path root;
    std::string unit;
};

TEST_F(SandboxedService, ServesTheSignedClientAndWritesOnlyItsDescriptors)
{
    EXPECT_EQ(ask("handshake\\ninstall com.google.Chrome\\ninstall com.microsoft.edgemac\\nremove com.google.Chrome\\n"),
              "handshake {\"currentVersion\":\"1.0.0\"}\n"
              "install com.google.Chrome -> com.google.Chrome ok\n"
              "install com.microsoft.edgemac -> com.microsoft.edgemac ok\n"
              "remove com.google.Chrome -> com.google.Chrome ok\n");
    // This file exists only if the sandbox let the daemon write under the root's Library, as
    // root.conf grants.
    const fs::path edge = root / "Library/Application Support/Microsoft/Edge/External Extensions/fgloabmhkedpicjnmaholbfkdepjgcin.json";
    EXPECT_TRUE(fs::exists(edge));
    struct stat info {};
    ::stat(edge.c_str(), &info);
    // The mask keeps the permission, set-ID and sticky bits and drops the file-type bits.
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    // Rates the running unit rather than an offline copy; a nonzero status means the exposure
    // passed the threshold of 40.
    const auto rated = runCommandLine("systemd-analyze security --no-pager --threshold=40 " + unit + ".service");
    EXPECT_EQ(rated.status, 0) << rated.text;
}

} // namespace
