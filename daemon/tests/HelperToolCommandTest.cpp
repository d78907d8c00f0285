/*
 * Runs the daemon executable directly, under a temporary platform root and an XDG runtime folder
 * that the fixture sets, to check its command line. Each parameterized invocation (version, help,
 * an unknown option, a stray argument) must exit with its status and print its expected text,
 * without logging the start line or creating a socket. With no arguments, the daemon must log its
 * start and create a socket whose location depends on whether the test runs as root. As root, a
 * test client then completes a handshake with it.
 */
#include "platform/testsupport/ChildProcess.h"
#include "TestPaths.h"

#include "platform/testsupport/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace qvdaemon {
namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the bytes exact.
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Runs the daemon by hand under a private platform root and runtime folder.
class CommandFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Created up front, because without root the daemon's socket goes in this folder.
        fs::create_directories(runtime());
        ::setenv("QV_PLATFORM_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("QV_PLATFORM_ROOT");
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    fs::path runtime() const { return root / "xdg"; }
    fs::path errors() const { return root / "stderr.log"; }
    /// Where a daemon started by hand listens: root's socket under the platform root, else the user's.
    fs::path socket() const
    {
        // As root this gives <root>/run/<name>.sock, otherwise <root>/xdg/<name>.sock.
        return (::geteuid() == 0 ? root / "run" : runtime()) / "com.quorvel.QVInstallerApp.qvinstallerd.sock";
    }

    platform::testing::TemporaryFolder root;
};

using ::testing::AllOf;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Not;

struct Invocation {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    ::testing::Matcher<const std::string&> output;
    ::testing::Matcher<const std::string&> errorOutput;

    // Makes gtest print a failing parameter by its case name rather than its bytes.
    friend void PrintTo(const Invocation& invocation, std::ostream* out) { *out << invocation.name; }
};

class CommandLine : public CommandFixture, public ::testing::WithParamInterface<Invocation> {};

TEST_P(CommandLine, EndsWithoutListening)
{
    std::vector<std::string> arguments{testing::daemonExecutable().string()};
    // The case's arguments follow the executable path.
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    ChildProcess daemon(arguments, ChildProcess::Options{errors()});
    std::string output;
    // Each line gets its newline back, so the matchers compare against text such as "1.0\n".
    for (const auto& line : daemon.readAllLines())
        output += line + "\n";

    // Both rejected invocations expect status 64; version and help expect 0.
    EXPECT_EQ(daemon.finish(), GetParam().status);
    EXPECT_THAT(output, GetParam().output);
    EXPECT_THAT(read(errors()), GetParam().errorOutput);
    EXPECT_THAT(read(errors()), Not(HasSubstr("Helper tool called.")));
    EXPECT_FALSE(fs::exists(socket()));
}

// The lambda turns each case's name into its test name; a rejected word must appear in standard
// error.
INSTANTIATE_TEST_SUITE_P(
    Invocations, CommandLine,
    ::testing::Values(
        Invocation{"Version", {"--version"}, 0, Eq("1.0\n"), Eq("")},
        Invocation{"Help",
                   {"--help"},
                   0,
                   AllOf(HasSubstr("Accessory daemon for the Quorvel Tessary Installer."),
                         HasSubstr("This tool has no public interfaces and should not be called directly."),
                         Not(HasSubstr("Usage:"))),
                   Eq("")},
        Invocation{"UnknownOption", {"--install"}, 64, Eq(""), HasSubstr("--install")},
        Invocation{"UnexpectedArgument", {"com.google.Chrome"}, 64, Eq(""), HasSubstr("com.google.Chrome")}),
    [](const ::testing::TestParamInfo<Invocation>& invocation) { return std::string(invocation.param.name); });

TEST_F(CommandFixture, WithoutArgumentsItLogsAndListensUntilEnded)
{
    ChildProcess daemon({testing::daemonExecutable().string()}, ChildProcess::Options{errors()});
    // Wait for the socket; the guard only keeps a broken daemon from hanging the run.
    for (int waited = 0; !fs::exists(socket()) && waited < 1000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Shows the daemon's standard error when the socket never appears.
    ASSERT_TRUE(fs::exists(socket())) << read(errors());
    EXPECT_THAT(read(errors()), HasSubstr("com.quorvel.QVInstallerApp:qvinstallerd [info] Helper tool called."));

    if (::geteuid() == 0) {
        // Started by hand, without a blessed copy: the application accepts the running daemon itself.
        fs::create_directories(root / "Library/Security");
        fs::copy_file(testing::buildFolder() / "codesign/QVTrustedAnchors.pem", root / "Library/Security/QVTrustedAnchors.pem");
        ChildProcess client({testing::testProgram("qvdaemon_test_client").string()});
        // The handshake's reply carries the bundle version as JSON bytes.
        EXPECT_EQ(client.ask("handshake"), R"(handshake {"currentVersion":"1.0.0"})");
        EXPECT_EQ(client.finish(), 0);
    }
    // In this mode the daemon keeps listening until it is ended, so the test ends it.
    daemon.terminate();
}

} // namespace
} // namespace qvdaemon
