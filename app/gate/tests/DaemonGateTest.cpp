/*
 * Checks that the daemon serves a user without the application's group only through the gate that
 * is installed set-group-ID to that group. As root, in a namespace that has the group, the fixture
 * makes a test daemon root and copies the built gate twice, leaving one copy root's with the
 * set-group-ID bit. Clients run as user and group 65534 with no supplementary groups. The first
 * tests drive the test client through each gate; the last starts the installed gate directly on a
 * socket pair and reads the frame it writes back.
 */
#include "ApplicationGroup.h"
#include "DaemonTestRoot.h"
#include "TestPaths.h"

#include "platform/posix/Subprocess.h"
#include "platform/posix/UniqueFd.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameReader.h"
#include "platform/xpc/UnixSocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using qvdaemon::testing::DaemonTestRoot;

// The test client's reply to a served handshake; a refused handshake instead starts with the
// failure prefix that the first test checks.
const std::string served = R"(handshake {"currentVersion":"1.0.0"})";

fs::path builtGate()
{
    // Copied, never run in place, so the owner and mode changes below touch only the copies.
    return platform::testing::buildFolder() / "app/QVInstallerApp.app/Contents/Helpers/qvdaemongate";
}

/// The daemon behind its socket, which anyone may knock on, and the gate program twice: installed
/// set-group-ID to the application's group, as `cmake --install` leaves it, and as a plain program.
class DaemonGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the daemon and a set-group-ID program of root's need root";
        qvdaemon::testing::enterNamespaceWithApplicationGroup();
        root_ = std::make_unique<DaemonTestRoot>();
        ::chmod(root_->socket().c_str(), 0666);
        installed_ = root_->path() / "installed-gate";
        plain_ = root_->path() / "plain-gate";
        fs::copy_file(builtGate(), installed_);
        fs::copy_file(builtGate(), plain_);
        // The owner is changed before the mode: on Linux a chown clears the set-group-ID bit of an
        // executable, so the reverse order would lose the bit.
        ASSERT_EQ(::chown(installed_.c_str(), 0, qvdaemon::testing::applicationGroupId), 0);
        ASSERT_EQ(::chmod(installed_.c_str(), 02755), 0);
    }

    /// The test client, as an unprivileged user who is not in the application's group, with
    /// `environment` added to its own; its connections go through `gate` when one is named.
    static std::unique_ptr<ChildProcess> client(const std::optional<fs::path>& gate, const std::vector<std::string>& environment = {})
    {
        // setpriv sets the real and effective user and group to 65534 and drops the supplementary
        // groups before env runs the remaining words.
        std::vector<std::string> words{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env"};
        if (gate)
            words.push_back("QV_TEST_CONNECTION_GATE=" + gate->string());
        // The caller's variables come after the gate's and before the program, since env reads
        // NAME=VALUE words until the first word of another form.
        words.insert(words.end(), environment.begin(), environment.end());
        words.push_back(qvdaemon::testing::testProgram("qvdaemon_test_client").string());
        return std::make_unique<ChildProcess>(words);
    }

    std::unique_ptr<DaemonTestRoot> root_;
    fs::path installed_;
    fs::path plain_;
};

TEST_F(DaemonGateTest, AUserIsServedThroughTheInstalledGateAlone)
{
    struct Case {
        const char* what;
        std::optional<fs::path> gate;
        std::vector<std::string> environment;
        bool served;
    };
    const std::vector<Case> cases{
        {"through the installed gate", installed_, {}, true},
        // The daemon refuses a peer started with the loader's variables; the gate is started without them.
        {"through the installed gate, from a process started with loader variables", installed_,
         {"LD_LIBRARY_PATH=/nonexistent", "LD_AUDIT=/nonexistent.so"}, true},
        {"through the same program, not installed", plain_, {}, false},
        {"without a gate", std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        const auto process = client(c.gate, c.environment);
        const std::string answer = process->ask("handshake");
        // rfind at position 0 can match only at the start, so this is a prefix test.
        if (c.served)
            EXPECT_EQ(answer, served) << c.what;
        else
            EXPECT_EQ(answer.rfind("failed Error Domain=NSCocoaErrorDomain Code=4102 ", 0), 0u) << c.what << ": " << answer;
    }
}

TEST_F(DaemonGateTest, RequestsAndTheirRepliesPassThroughTheGate)
{
    const auto process = client(installed_);
    EXPECT_EQ(process->ask("install com.google.Chrome"), "install com.google.Chrome -> com.google.Chrome ok");
    // The file under the test root shows that the install was carried out, not only answered.
    EXPECT_TRUE(fs::exists(*root_ / "Library/Application Support/Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json"));
    EXPECT_EQ(process->ask("remove com.google.Chrome"), "remove com.google.Chrome -> com.google.Chrome ok");
    EXPECT_EQ(process->finish(), 0);
}

TEST_F(DaemonGateTest, TheGateConnectsToTheDaemonAndNothingElseWhateverItsUserHandsIt)
{
    // A folder of the user's, with a socket of its own where the daemon's would be.
    const fs::path usersRoot = root_->path() / "users-root";
    fs::create_directories(usersRoot / "run");
    const auto decoy = platform::xpc::listenOnUnixSocket((usersRoot / "run/com.quorvel.QVInstallerApp.qvinstallerd.sock").string());
    // Both folders now belong to 65534, so the place where the daemon's socket would be is not
    // root's.
    ASSERT_EQ(::chown(usersRoot.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((usersRoot / "run").c_str(), 65534, 65534), 0);
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        std::string argument;
        long refusal;
    };
    // The first case fails the gate's own argument check; the second gets past it and must be
    // refused at the connection step instead of reaching the decoy.
    const std::vector<Case> cases{
        {"another service", {}, "com.quorvel.QVInstallerApp.other", 4099},
        {"a platform root of the user's", {"QV_PLATFORM_ROOT=" + usersRoot.string()}, "com.quorvel.QVInstallerApp.qvinstallerd", 4102},
    };
    for (const auto& c : cases) {
        int ends[2];
        // The test keeps one end; the other reaches the gate only as its descriptor 3.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const platform::posix::UniqueFd ours(ends[0]);
        platform::posix::UniqueFd theirs(ends[1]);
        std::vector<std::string> words{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env"};
        words.insert(words.end(), c.environment.begin(), c.environment.end());
        words.insert(words.end(), {installed_.string(), c.argument});
        auto gate = platform::posix::Subprocess::start({.arguments = words, .descriptors = {{3, theirs.get()}}});
        // Closing the test's copy of the gate's end lets recv return 0 once the gate exits,
        // instead of blocking forever.
        theirs.reset();
        platform::xpc::FrameReader reader;
        std::optional<platform::xpc::Frame> frame;
        std::uint8_t buffer[4096];
        // Bytes build up in the reader until one whole frame decodes, or the stream ends or fails.
        for (ssize_t count; !frame && (count = ::recv(ours.get(), buffer, sizeof buffer, 0)) > 0;) {
            reader.append(buffer, static_cast<std::size_t>(count));
            frame = reader.next();
        }
        ASSERT_TRUE(frame) << c.what;
        EXPECT_EQ(frame->type, platform::xpc::FrameType::refusal) << c.what;
        EXPECT_EQ(frame->arguments.at(0).error().code(), c.refusal) << c.what << ": " << frame->arguments.at(0).error().description();
        EXPECT_NE(gate.wait(), 0) << c.what;
    }
}

} // namespace
