#include "TestClient.h"
#include "TestRoot.h"

#include "platform/testsupport/ChildProcess.h"
#include "platform/xpc/Listener.h"
#include "platform/xpc/PeerAccount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace platform::xpc {
namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.vouched";
// A group no test user is in: the peer's set-group-ID copy has it, and only a clean start gets it.
constexpr gid_t installedGroup = 61500;
constexpr uid_t nobody = 65534;
const std::vector<std::string> served{"reply hello"};
const std::vector<std::string> refused{"error NSCocoaErrorDomain 4102", "invalidated"};

/// The setpriv words that run a command as nobody.
std::vector<std::string> asNobody(std::vector<std::string> command)
{
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return command;
}

/// A service that demands the installed group of every peer but root's, reachable by every user, and
/// copies of the signed peer installed set-group-ID to the group or as a plain program.
class VouchedPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "installing a set-group-ID program and running it as another user needs root";
        ::chmod(root.path().c_str(), 0755);
        fs::create_directories(root.path() / "run");
        ::chmod((root.path() / "run").c_str(), 0755);
        fs::copy_file(TestRoot::program("xpc_test_peer"), setGroupId);
        fs::copy_file(TestRoot::program("xpc_test_peer"), plain);
        ASSERT_EQ(::chown(setGroupId.c_str(), 0, installedGroup), 0);
        ASSERT_EQ(::chmod(setGroupId.c_str(), 02755), 0);
        ::chmod(plain.c_str(), 0755);
        listener.setConnectionCodeSigningRequirement(TestRoot::peerRequirement());
        listener.setConnectionGroupRequirement(installedGroup);
        listener.setDelegate(delegate);
        listener.resume();
    }

    static std::vector<std::string> call(const fs::path& program)
    {
        return {program.string(), "client", serviceName, "4096", "echo:reply:", "hello"};
    }

    static std::vector<std::string> answers(const std::vector<std::string>& command)
    {
        ChildProcess client(command);
        auto lines = client.readAllLines();
        client.finish();
        return lines;
    }

    TestRoot root;
    const fs::path setGroupId = root.path() / "peer-installed";
    const fs::path plain = root.path() / "peer-plain";
    std::shared_ptr<testing::RecordingDelegate> delegate = std::make_shared<testing::RecordingDelegate>();
    Listener listener{serviceName, ServiceDomain::system};
};

TEST_F(VouchedPeerTest, OnlyAProcessThatTheKernelGaveTheInstalledGroupIsServed)
{
    EXPECT_EQ(answers(asNobody(call(setGroupId))), served) << "the installed program, of another user";
    EXPECT_EQ(answers(asNobody(call(plain))), refused) << "the same signed program, not installed";
    EXPECT_EQ(answers(call(plain)), served) << "root's";
    EXPECT_EQ(delegate->service->received, 2);
}

TEST_F(VouchedPeerTest, AnInstalledProgramStartedUnderATracerOfTheUserIsRefused)
{
    // The user's own process traces the exec, as one that writes code over the loader's entry would:
    // the kernel does not give the group to what it cannot vouch for.
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(100);
        const pid_t traced = ::fork();
        if (traced == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            const auto words = call(setGroupId);
            std::vector<char*> argv;
            for (const auto& word : words)
                argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(101);
        }
        int status = 0;
        ::waitpid(traced, &status, 0);
        ::ptrace(PTRACE_DETACH, traced, nullptr, nullptr);
        ::waitpid(traced, &status, 0);
        ::_exit(0);
    }
    ::close(output[1]);
    std::string text;
    char buffer[256];
    for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(output[0]);
    ::waitpid(tracer, nullptr, 0);
    EXPECT_EQ(text, "error NSCocoaErrorDomain 4102\ninvalidated\n");
    EXPECT_EQ(delegate->service->received, 0);
}

TEST_F(VouchedPeerTest, ALibraryPreloadedToHideItselfNeverRunsInAnInstalledProgram)
{
    const fs::path marker = root.path() / "run" / "preloaded";
    const auto withLibrary = [&](const fs::path& program) {
        auto command = call(program);
        command.insert(command.begin(), {"/usr/bin/env", "LD_PRELOAD=" + TestRoot::program("libxpc_test_preload_hiding_itself.so").string(),
                                         "QV_PRELOAD_MARKER=" + marker.string()});
        return answers(asNobody(command));
    };
    ::chmod((root.path() / "run").c_str(), 01777);

    // The loader ignores the library for a set-group-ID program, and what shows it was asked for stays.
    EXPECT_EQ(withLibrary(setGroupId), refused);
    EXPECT_FALSE(fs::exists(marker));
    // Into the plain program it is loaded and hides itself, but that program has no group to show.
    EXPECT_EQ(withLibrary(plain), refused);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ(delegate->service->received, 0);
}

/// A process of nobody's that runs in a user namespace of nobody's own, mapping ids 100000 to 100009 of
/// this namespace as 0 to 9 there, as a user's subordinate ids are mapped, with id 3 there.
class ProcessInNamespaceOfNobody {
public:
    ProcessInNamespaceOfNobody()
    {
        int mapped[2];
        if (::pipe(ready_) != 0 || ::pipe(mapped) != 0 || ::pipe(release_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready_[0]);
            ::close(mapped[1]);
            ::close(release_[1]);
            char byte = 0;
            if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0 || ::unshare(CLONE_NEWUSER) != 0)
                ::_exit(100);
            (void)!::write(ready_[1], &byte, 1);
            if (::read(mapped[0], &byte, 1) != 1 || ::setresgid(3, 3, 3) != 0 || ::setresuid(3, 3, 3) != 0)
                ::_exit(101);
            (void)!::write(ready_[1], &byte, 1);
            (void)!::read(release_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(std::exchange(ready_[1], -1));
        ::close(std::exchange(release_[0], -1));
        ::close(mapped[0]);
        char byte = 0;
        if (::read(ready_[0], &byte, 1) == 1) {
            const std::string proc = "/proc/" + std::to_string(pid_);
            std::ofstream(proc + "/uid_map") << "0 100000 10\n";
            std::ofstream(proc + "/setgroups") << "deny\n";
            std::ofstream(proc + "/gid_map") << "0 100000 10\n";
        }
        (void)!::write(mapped[1], &byte, 1);
        ::close(mapped[1]);
        running_ = ::read(ready_[0], &byte, 1) == 1;
    }
    ~ProcessInNamespaceOfNobody()
    {
        ::close(release_[1]);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        ::close(ready_[0]);
    }

    pid_t pid() const { return pid_; }
    bool running() const { return running_; }

private:
    int ready_[2]{-1, -1};
    int release_[2]{-1, -1};
    pid_t pid_ = -1;
    bool running_ = false;
};

TEST(PeerAccountTest, AProcessInAUserNamespaceCountsAgainstTheNamespacesOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mapping another user's namespace needs root";
    EXPECT_EQ(peerAccount(::getpid(), 1234), 1234u) << "a process of this namespace counts as itself";
    const ProcessInNamespaceOfNobody process;
    ASSERT_TRUE(process.running()) << "no user namespace could be made here";
    EXPECT_EQ(peerAccount(process.pid(), 100003), nobody);
}

} // namespace
} // namespace platform::xpc
