#include "ApplicationGroup.h"
#include "CommandOutput.h"
#include "ServiceManagerNamespace.h"

#include "platform/servicemanagement/tests/BlessTestBed.h"
#include "platform/testsupport/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::servicemanagement::testing::BlessTestBed;
using platform::servicemanagement::testing::buildFolder;
using platform::servicemanagement::testing::daemonLabel;
using platform::testing::ChildProcess;
using qvdaemon::testing::runCommand;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Unit names and the socket path, all derived from the daemon's label.
const std::string socketUnit = std::string(daemonLabel) + ".socket";
const std::string serviceUnit = std::string(daemonLabel) + ".service";
const fs::path socketFile = fs::path("/run") / (std::string(daemonLabel) + ".sock");

// The line a test client prints for a handshake answer. For "1.0" it is handshake
// {"currentVersion":"1.0"}, which must equal the daemon's encoded bytes.
std::string handshakeOf(const std::string& version)
{
    return "handshake {\"currentVersion\":\"" + version + "\"}";
}

/// One property of a unit as the service manager reports it.
std::string unitProperty(const std::string& unit, const std::string& property)
{
    // systemctl ends the value with a newline, which is dropped so the value compares as is.
    std::string value = runCommand({"systemctl", "show", "--value", "--property=" + property, unit}).text;
    if (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

std::uint64_t inodeOf(const fs::path& file)
{
    struct stat status {};
    // Returns 0 when the file cannot be examined. lstat is used so that a symbolic link's own
    // inode is the one counted.
    return ::lstat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

/// The daemon blessed into the platform root "/" as the application blesses it (as root), run by the
/// service manager from the units blessing writes, with the sandbox drop-in installed beside the
/// machine's units. /Library, /etc/systemd/system and /run are the namespace's own.
class BlessedService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves inNamespace_ false, so TearDown touches nothing.
        if (const std::string why = qvdaemon::testing::serviceManagerUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        if (!fs::exists(buildFolder() / "app/QVInstallerApp.app/Contents/Info.plist"))
            GTEST_SKIP() << "needs the application's Info.plist (QV_BUILD_APP)";
        ::unsetenv("QV_PLATFORM_ROOT");
        fs::create_directories("/Library/Security");
        // Overwrites a copy that an earlier run left behind.
        fs::copy_file(buildFolder() / "codesign/QVTrustedAnchors.pem", "/Library/Security/QVTrustedAnchors.pem",
                      fs::copy_options::overwrite_existing);
        // Set last, so only a set-up that got this far has anything for TearDown to undo.
        inNamespace_ = true;
    }

    void TearDown() override
    {
        if (!inNamespace_)
            return;
        // The socket is disabled and stopped first, so a connection cannot start the service again
        // after it is stopped.
        runCommand({"systemctl", "disable", "--now", socketUnit});
        runCommand({"systemctl", "stop", serviceUnit});
        // Removes the unit files that blessing wrote, then everything under /Library, so the next
        // test starts with no descriptors or bundles.
        for (const std::string& unit : {socketUnit, serviceUnit})
            fs::remove(fs::path("/etc/systemd/system") / unit);
        for (const auto& entry : fs::directory_iterator("/Library"))
            fs::remove_all(entry.path());
        // The reload forgets the removed units, and reset-failed clears any failed state so it
        // does not carry over to the next test.
        runCommand({"systemctl", "daemon-reload"});
        runCommand({"systemctl", "reset-failed"});
    }

    /// The application's stand-in blesses the daemon its bundle carries; its answer.
    std::string bless(const fs::path& helper)
    {
        ChildProcess application({(bundles_.makeBundle(helper) / "Contents/MacOS/QVInstallerApp").string()});
        EXPECT_EQ(application.ask("create"), "status 0");
        EXPECT_EQ(application.ask("copy 3"), "status 0");
        return application.ask("bless " + std::string(daemonLabel));
    }

    /// A client program of the tests run by an unprivileged user, as the application runs.
    static std::unique_ptr<ChildProcess> client(const std::string& program = "qvdaemon_test_client")
    {
        // Runs the client as the unprivileged application user; the refusal test finds that user
        // as 65534 in the journal.
        return std::make_unique<ChildProcess>(qvdaemon::testing::asApplicationUser({(buildFolder() / "daemon/tests" / program).string()}));
    }

    /// What the daemon's service logged, once the journal holds everything logged so far.
    static std::string journal()
    {
        // Syncs first, so lines logged just before the read are already in the journal.
        runCommand({"journalctl", "--sync"});
        return runCommand({"journalctl", "--no-pager", "--output=cat", "--unit=" + serviceUnit}).text;
    }

    // Only its bundles are used: blessing goes into "/" here, not into its temporary root.
    BlessTestBed bundles_;
    // Whether SetUp got past its skips.
    bool inNamespace_ = false;
};

TEST_F(BlessedService, enablesTheSocketAndTheServiceStartsSandboxedForTheFirstClient)
{
    ASSERT_EQ(bless(buildFolder() / "daemon/qvinstallerd"), "blessed");

    // Blessing enables and starts only the socket; the service stays inactive until a client
    // connects.
    EXPECT_EQ(unitProperty(socketUnit, "UnitFileState"), "enabled");
    EXPECT_EQ(unitProperty(socketUnit, "ActiveState"), "active");
    EXPECT_EQ(unitProperty(serviceUnit, "ActiveState"), "inactive");
    EXPECT_EQ(unitProperty(serviceUnit, "FragmentPath"), "/etc/systemd/system/" + serviceUnit);
    // The sandbox drop-in comes from the installed units folder, while the unit itself is the one
    // blessing wrote to /etc/systemd/system.
    EXPECT_EQ(unitProperty(serviceUnit, "DropInPaths"), QV_INSTALLED_UNITS "/" + serviceUnit + ".d/sandbox.conf");
    EXPECT_EQ(unitProperty(serviceUnit, "ProtectSystem"), "strict");

    const auto application = client();
    // The first handshake starts the service through the socket.
    EXPECT_EQ(application->ask("handshake"), handshakeOf(QV_PROJECT_VERSION));
    EXPECT_EQ(unitProperty(serviceUnit, "ActiveState"), "active");
    const std::vector<std::pair<std::string, fs::path>> descriptors{
        {"com.google.Chrome", "Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json"},
        {"com.microsoft.edgemac", "Microsoft/Edge/External Extensions/fgloabmhkedpicjnmaholbfkdepjgcin.json"}};
    // Each install writes that browser's descriptor under /Library/Application Support, owned by
    // root with mode 0644.
    for (const auto& [browser, descriptor] : descriptors) {
        EXPECT_EQ(application->ask("install " + browser), "install " + browser + " -> " + browser + " ok");
        struct stat written {};
        ASSERT_EQ(::stat((fs::path("/Library/Application Support") / descriptor).c_str(), &written), 0) << descriptor;
        EXPECT_EQ(written.st_uid, 0u);
        EXPECT_EQ(written.st_mode & 07777, 0644u);
    }
    // The daemon's start line reaches the service's journal.
    EXPECT_THAT(journal(), HasSubstr("Helper tool called."));
}

TEST_F(BlessedService, aNewerDaemonReplacesTheRunningOlderOneWhileTheSocketListens)
{
    ASSERT_EQ(bless(QV_OLDER_DAEMON), "blessed");
    const auto older = client();
    ASSERT_EQ(older->ask("handshake"), handshakeOf(QV_OLDER_DAEMON_VERSION));
    // The old process, the time the socket began listening and the socket file's inode are
    // recorded. After the second blessing they show that the process changed but the socket did
    // not.
    const std::string olderProcess = unitProperty(serviceUnit, "MainPID");
    const std::string listeningSince = unitProperty(socketUnit, "ActiveEnterTimestampMonotonic");
    const auto socket = inodeOf(socketFile);

    ASSERT_EQ(bless(buildFolder() / "daemon/qvinstallerd"), "blessed");

    // The older daemon was stopped, which interrupted the application's connection: its next message
    // starts the newer daemon on the same socket.
    EXPECT_EQ(older->ask("handshake"), handshakeOf(QV_PROJECT_VERSION));
    EXPECT_NE(unitProperty(serviceUnit, "MainPID"), olderProcess);
    // A new client also reaches the newer daemon.
    EXPECT_EQ(client()->ask("handshake"), handshakeOf(QV_PROJECT_VERSION));
    // The socket was not restarted during the replacement.
    EXPECT_EQ(unitProperty(socketUnit, "ActiveEnterTimestampMonotonic"), listeningSince);
    EXPECT_EQ(inodeOf(socketFile), socket);
}

TEST_F(BlessedService, refusesAnUnsignedClientAndServesSignedOnesStill)
{
    ASSERT_EQ(bless(buildFolder() / "daemon/qvinstallerd"), "blessed");

    const auto intruder = client("qvdaemon_test_client_unsigned");
    // The unsigned client's request fails, and the client exits with status 3.
    EXPECT_THAT(intruder->ask("install com.google.Chrome"), StartsWith("failed "));
    EXPECT_EQ(intruder->finish(), 3);
    // The refusal is journaled with the client's process and user 65534.
    EXPECT_THAT(journal(), HasSubstr("Refused process " + std::to_string(intruder->pid()) + " of user 65534"));
    // Nothing was written: the folder that would hold descriptors does not exist.
    EXPECT_FALSE(fs::exists("/Library/Application Support"));

    // Signed clients are still served after the refusal.
    EXPECT_EQ(client()->ask("handshake"), handshakeOf(QV_PROJECT_VERSION));
}

} // namespace
