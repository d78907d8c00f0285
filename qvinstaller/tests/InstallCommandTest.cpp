/*
 * Runs the install command inside the test process against a temporary machine and checks the log
 * records it leaves. SetUp points HOME and QV_PLATFORM_ROOT at the machine, clears the shared
 * container and registers the services again, and TearDown clears the container once more, so no
 * registration carries over between tests. A capturing sink installed for each fixture collects
 * the records. A run ends with 0, or with the status carried by a thrown ExitCode.
 */
#include "TemporaryMachine.h"

#include "qvinstaller/QVInstallerMain.h"
#include "qvinstaller/ToolRegistrations.h"

#include "core/CoreRegistrations.h"

#include "platform/cli/CommandParser.h"
#include "platform/cli/ExitCode.h"
#include "platform/di/Container.h"
#include "platform/log/CapturingSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace qvinstaller::testing {
namespace {

using platform::log::Level;

/// Parses and runs `qvinstaller` in this process, with HOME and the platform root in a temporary machine.
class InstallCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("HOME", machine.home().c_str(), 1);
        ::setenv("QV_PLATFORM_ROOT", machine.root().c_str(), 1);
        // Resetting before registering drops whatever an earlier test left in the container before
        // the services are added again.
        platform::di::Container::shared().reset();
        core::registerCoreServices();
        registerToolServices();
    }

    void TearDown() override { platform::di::Container::shared().reset(); }

    /// The exit status the run ends with.
    static int run(const std::vector<std::string>& arguments)
    {
        // Parsing starts from the root command, as in the tool, so "install" is taken as its
        // subcommand. Any exception other than ExitCode, from parsing or running, leaves run and
        // fails the test.
        auto command = platform::cli::CommandParser(platform::cli::command<QVInstallerMain>()).parse(arguments);
        try {
            command->run();
            return 0;
        } catch (const platform::cli::ExitCode& exit) {
            return exit.status();
        }
    }

    TemporaryMachine machine;
    platform::log::CapturingSink::Installation capture = platform::log::CapturingSink::install();
};

TEST_F(InstallCommand, LogsTheRequestedOptionsInCommandLineOrder)
{
    // A repeated --edge is logged once, at its first place, so the logged list reads edge, chrome.
    EXPECT_EQ(run({"install", "--edge", "--chrome", "--edge"}), 0);

    EXPECT_TRUE(capture->contains(Level::info, "Tool invoked with the following options: edge, chrome"));
    for (const auto& record : capture->records()) {
        if (record.category == "qvinstaller") {
            EXPECT_EQ(record.subsystem, "com.quorvel.QVInstallerApp");
        }
    }
}

TEST_F(InstallCommand, LogsAFailureWithThePlatformError)
{
    // A plain file where the folder chain for the chrome descriptor must go makes folder creation
    // fail with a not-a-directory error. That error is logged as a generic failure and not as
    // missing rights.
    TemporaryMachine::write(machine.home() / "Library/Application Support/Google", "in the way");

    EXPECT_EQ(run({"install", "--chrome"}), 1);

    EXPECT_TRUE(capture->contains(
        Level::error, "Failed to install extension! [Error Domain=NSPOSIXErrorDomain Code=20 \"Not a directory\"]"));
    EXPECT_FALSE(capture->contains(Level::error, "No permissions to perform global installation!"));
}

TEST_F(InstallCommand, LogsTheMissingRightsWhenAnUnprivilegedWriteFails)
{
    // Only root may change its effective user and group, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    std::filesystem::create_directories(machine.root() / std::filesystem::path(chromeMachineFile).parent_path());

    // Act as an ordinary user for the run only; the real ids stay root so that the test can come back.
    ASSERT_EQ(::setegid(65534), 0);
    // The group is dropped before the user because a process whose effective user is no longer
    // root may not change its group. For the same reason, on the way back the user is restored
    // first.
    ASSERT_EQ(::seteuid(65534), 0);
    const int status = run({"install", "-g", "--chrome"});
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);

    EXPECT_EQ(status, 1);
    EXPECT_TRUE(capture->contains(Level::error, "No permissions to perform global installation!"));
    // The qvinstaller category holds exactly these two lines: the invocation and the rights
    // message, with no generic failure line between them.
    EXPECT_EQ(capture->texts("qvinstaller"),
              (std::vector<std::string>{"Tool invoked with the following options: chrome",
                                        "No permissions to perform global installation!"}));
}

} // namespace
} // namespace qvinstaller::testing
