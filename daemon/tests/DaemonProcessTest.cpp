/*
 * Drives a real daemon process, started by DaemonTestRoot, with test clients that send one request
 * per line and print one answer line each. The fixture skips unless run as root, and it fails
 * early with the daemon's log when the socket never appeared. Tests cover the handshake,
 * installing and removing the two browsers' descriptors under the root's Library, leaving other
 * browsers unanswered, serving two connections from one process, and refusing wrongly signed
 * client programs. Each of the last is one parameter. Results are judged by client answers, the
 * files left under Library, and the daemon's log.
 */
#include "DaemonTestRoot.h"
#include "TestPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace qvdaemon {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::DaemonTestRoot;

// Paths relative to the root, in the form libraryFiles() gives them, so they compare directly with
// its entries.
const std::string chromeDescriptor =
    "Library/Application Support/Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json";
const std::string edgeDescriptor =
    "Library/Application Support/Microsoft/Edge/External Extensions/fgloabmhkedpicjnmaholbfkdepjgcin.json";

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary, so the comparison sees its exact bytes.
    return {std::istreambuf_iterator<char>(in), {}};
}

class DaemonProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the daemon's clients demand a root service behind a root-owned socket: run as root";
        // Made only after the root check, so skipped tests never start a daemon.
        root = std::make_unique<DaemonTestRoot>();
        ASSERT_TRUE(fs::exists(root->socket())) << root->daemonLogText();
    }

    std::unique_ptr<DaemonTestRoot> root;
};

TEST_F(DaemonProcess, AnswersTheHandshakeWithTheBundleVersion)
{
    auto client = DaemonTestRoot::client("qvdaemon_test_client");
    EXPECT_EQ(client->ask("handshake"), R"(handshake {"currentVersion":"1.0.0"})");
    EXPECT_EQ(client->finish(), 0);
    EXPECT_THAT(root->daemonLogText(), HasSubstr("[info] Helper tool called."));
}

TEST_F(DaemonProcess, InstallsAndRemovesDescriptorsForAllUsers)
{
    auto client = DaemonTestRoot::client("qvdaemon_test_client");
    EXPECT_EQ(client->ask("install com.google.Chrome"), "install com.google.Chrome -> com.google.Chrome ok");
    EXPECT_EQ(client->ask("install com.microsoft.edgemac"), "install com.microsoft.edgemac -> com.microsoft.edgemac ok");
    // ElementsAre also checks order: the first browser's descriptor before the second's.
    EXPECT_THAT(root->libraryFiles(), ElementsAre(chromeDescriptor, edgeDescriptor));
    // The slashes are escaped in the expected text because that is how the descriptor is written.
    EXPECT_EQ(read(*root / chromeDescriptor), R"({"external_update_url":"https:\/\/clients2.google.com\/service\/update2\/crx"})");

    EXPECT_EQ(client->ask("remove com.google.Chrome"), "remove com.google.Chrome -> com.google.Chrome ok");
    EXPECT_THAT(root->libraryFiles(), ElementsAre(edgeDescriptor));

    // A second removal finds no file and reports the POSIX error code 2 (ENOENT) rather than ok;
    // the other descriptor is untouched.
    EXPECT_THAT(client->ask("remove com.google.Chrome"),
                StartsWith("remove com.google.Chrome -> com.google.Chrome error Error Domain=NSPOSIXErrorDomain Code=2 "));
    EXPECT_THAT(root->libraryFiles(), ElementsAre(edgeDescriptor));
    EXPECT_EQ(client->finish(), 0);
}

TEST_F(DaemonProcess, OtherBrowsersGetNoReplyAndTouchNothing)
{
    auto client = DaemonTestRoot::client("qvdaemon_test_client");
    // Each request to these identifiers comes back as "no reply", and no file is written for any
    // of them.
    for (const std::string identifier : {"org.mozilla.firefox", "com.apple.Safari", "com.example.Browser"}) {
        EXPECT_EQ(client->ask("install " + identifier), "install " + identifier + " -> no reply");
        EXPECT_EQ(client->ask("remove " + identifier), "remove " + identifier + " -> no reply");
    }
    EXPECT_TRUE(root->libraryFiles().empty());
    // The connection is still served after requests it does not answer.
    EXPECT_EQ(client->ask("install com.google.Chrome"), "install com.google.Chrome -> com.google.Chrome ok");
    EXPECT_EQ(client->finish(), 0);
}

TEST_F(DaemonProcess, ServesTwoConnectionsAtOnceEachWithItsOwnExecutor)
{
    auto first = DaemonTestRoot::client("qvdaemon_test_client");
    auto second = DaemonTestRoot::client("qvdaemon_test_client");
    EXPECT_EQ(first->ask("handshake"), R"(handshake {"currentVersion":"1.0.0"})");
    EXPECT_EQ(second->ask("handshake"), R"(handshake {"currentVersion":"1.0.0"})");
    EXPECT_EQ(first->ask("install com.google.Chrome"), "install com.google.Chrome -> com.google.Chrome ok");
    EXPECT_EQ(second->ask("install com.microsoft.edgemac"), "install com.microsoft.edgemac -> com.microsoft.edgemac ok");
    EXPECT_EQ(first->ask("remove com.microsoft.edgemac"), "remove com.microsoft.edgemac -> com.microsoft.edgemac ok");
    EXPECT_THAT(root->libraryFiles(), ElementsAre(chromeDescriptor));

    // One daemon process, which accepted two connections.
    const std::string peer = first->ask("peer");
    EXPECT_EQ(second->ask("peer"), peer);
    // Both connections report the same peer pid, and it equals the service's pid, so one process
    // accepted both.
    EXPECT_EQ(peer, "peer " + std::to_string(root->service().pid()));
    EXPECT_EQ(first->finish(), 0);
    EXPECT_EQ(second->finish(), 0);
    const std::string log = root->daemonLogText();
    // Counts every occurrence of the message by searching again from one past the last match; two
    // clients should give exactly 2.
    std::size_t attempts = 0;
    for (auto at = log.find("Received new connection attempt."); at != std::string::npos;
         at = log.find("Received new connection attempt.", at + 1))
        ++attempts;
    EXPECT_EQ(attempts, 2u);
}

// Reuses DaemonProcess's setup, so these also skip without root. Each parameter is a test program
// name.
class WronglySignedClient : public DaemonProcess, public ::testing::WithParamInterface<const char*> {};

TEST_P(WronglySignedClient, GetsNothingThroughWhileTheSignedOneIsServed)
{
    auto signedClient = DaemonTestRoot::client("qvdaemon_test_client");
    EXPECT_EQ(signedClient->ask("handshake"), R"(handshake {"currentVersion":"1.0.0"})");

    // The pid is taken before finish(), while the process is certain to be running, for the log
    // check below.
    auto intruder = DaemonTestRoot::client(GetParam());
    const pid_t intruderPid = intruder->pid();
    EXPECT_THAT(intruder->ask("install com.google.Chrome"),
                StartsWith("failed Error Domain=NSCocoaErrorDomain Code=4102 "));
    // The refused client exits with status 3, where served clients exit with 0.
    EXPECT_EQ(intruder->finish(), 3);
    // Who was refused, and why, is on record; so is who was served.
    const std::string log = root->daemonLogText();
    // The log names the refused pid, user 0 and the program's full path; the served client is
    // logged by pid.
    EXPECT_THAT(log, HasSubstr("Refused process " + std::to_string(intruderPid) + " of user 0 running "
                               + testing::testProgram(GetParam()).string() + ": "));
    EXPECT_THAT(log, HasSubstr("Serving process " + std::to_string(signedClient->pid()) + " of user 0."));
    EXPECT_TRUE(root->libraryFiles().empty());

    // The daemon keeps serving the first client and accepts a new one after the refusal.
    EXPECT_EQ(signedClient->ask("install com.microsoft.edgemac"), "install com.microsoft.edgemac -> com.microsoft.edgemac ok");
    auto laterClient = DaemonTestRoot::client("qvdaemon_test_client");
    EXPECT_EQ(laterClient->ask("remove com.microsoft.edgemac"), "remove com.microsoft.edgemac -> com.microsoft.edgemac ok");
    EXPECT_EQ(signedClient->finish(), 0);
    EXPECT_EQ(laterClient->finish(), 0);
    // The intruder's install request never reached the daemon's handling, so it left no
    // instruction in the log.
    EXPECT_THAT(root->daemonLogText(), ::testing::Not(HasSubstr("Received instructions to install the following browser: com.google.Chrome")));
}

INSTANTIATE_TEST_SUITE_P(Variants, WronglySignedClient,
                         ::testing::Values("qvdaemon_test_client_unsigned", "qvdaemon_test_client_other_identifier",
                                           "qvdaemon_test_client_other_team", "qvdaemon_test_client_untrusted",
                                           "qvdaemon_test_client_get_task_allow"),
                         [](const ::testing::TestParamInfo<const char*>& variant) {
                             // Drops the common "qvdaemon_test_client_" prefix, so a case reads
                             // as, for example, "unsigned".
                             return std::string(variant.param).substr(std::string("qvdaemon_test_client_").size());
                         });

} // namespace
} // namespace qvdaemon
