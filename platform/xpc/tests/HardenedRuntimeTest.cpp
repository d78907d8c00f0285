#include "TestClient.h"
#include "TestRoot.h"

#include "platform/testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::xpc {
namespace {

using platform::testing::ChildProcess;
using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.hardened";

class HardenedRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        listener.setDelegate(delegate);
        listener.setConnectionCodeSigningRequirement(TestRoot::peerRequirement());
        listener.resume();
    }

    static std::vector<std::string> callWith(const std::string& environment)
    {
        // Under AddressSanitizer a preloaded library comes before its runtime, which it refuses
        // unless told otherwise: the peer must run to be refused by the service.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        const std::string sanitizerOptions = "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
        ChildProcess client({"/usr/bin/env", sanitizerOptions, environment, TestRoot::program("xpc_test_peer").string(),
                             "client", serviceName, "0", "echo:reply:", "hello"});
        auto lines = client.readAllLines();
        client.finish();
        return lines;
    }

    TestRoot root;
    std::shared_ptr<testing::RecordingDelegate> delegate = std::make_shared<testing::RecordingDelegate>();
    Listener listener{serviceName, ServiceDomain::user};
};

TEST_F(HardenedRuntimeTest, APeerStartedWithTheLoadersInjectionVariablesIsRefused)
{
    const auto library = "/usr/lib/x86_64-linux-gnu/libm.so.6";
    const std::vector<std::string> refused{"error NSCocoaErrorDomain 4102", "invalidated"};
    EXPECT_EQ(callWith(std::string("LD_PRELOAD=") + library), refused);
    EXPECT_EQ(callWith("LD_LIBRARY_PATH=" + root.path().string()), refused);
    EXPECT_EQ(callWith(std::string("LD_AUDIT=") + library), refused);
    EXPECT_EQ(callWith("QV_HARMLESS=1"), std::vector<std::string>{"reply hello"});
    EXPECT_EQ(delegate->service->received, 1);
}

TEST_F(HardenedRuntimeTest, APeerRunningCodeFromAFileOthersMayWriteIsRefused)
{
    // The same library, once root's and closed to others, once open to everyone.
    const auto closed = root.path() / "libclosed.so";
    const auto open = root.path() / "libopen.so";
    std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libm.so.6", closed);
    std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libm.so.6", open);
    ::chmod(closed.c_str(), 0644);
    ::chmod(open.c_str(), 0666);
    auto load = [&](const std::filesystem::path& library) {
        ChildProcess client({TestRoot::program("xpc_test_peer").string(), "load-then-call", library.string(), serviceName});
        return client.readAllLines();
    };
    EXPECT_EQ(load(closed), std::vector<std::string>{"reply first"});
    EXPECT_EQ(load(open), (std::vector<std::string>{"error 4102", "invalidated"}));
    EXPECT_EQ(delegate->service->received, 1);
}

TEST_F(HardenedRuntimeTest, APeerThatADebuggerAttachesToGetsNoFurtherMessageThrough)
{
    ChildProcess client({TestRoot::program("xpc_test_peer").string(), "call-twice", serviceName});
    ASSERT_EQ(client.readLine(), "reply first");
    ASSERT_EQ(::ptrace(PTRACE_SEIZE, client.pid(), nullptr, nullptr), 0) << std::strerror(errno);
    client.writeLine("go on");
    EXPECT_EQ(client.readAllLines(), (std::vector<std::string>{"error 4102", "invalidated"}));
    EXPECT_EQ(delegate->service->received, 1);
}

/// Runs `attempt` in a child process as nobody; its exit status.
int asNobody(const std::function<int()>& attempt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(100);
        ::_exit(attempt());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST(HardenedRuntimeOfSignedPrograms, AnotherProcessOfTheSameUserCanNeitherAttachNorWriteItsMemory)
{
    TestRoot root;
    ChildProcess program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                          TestRoot::program("xpc_test_peer").string(), "idle"});
    const auto ready = program.readLine();
    if (ready != "ready")
        GTEST_SKIP() << "the signed program could not run as nobody";
    const pid_t pid = program.pid();
    // Each returns 0 when the attempt was refused.
    const int memory = asNobody([pid] {
        const int fd = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDWR | O_CLOEXEC);
        return fd < 0 && errno == EACCES ? 0 : 1;
    });
    const int attach = asNobody([pid] { return ::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) != 0 && errno == EPERM ? 0 : 1; });
    EXPECT_EQ(memory, 0) << "the program's memory could be opened for writing";
    EXPECT_EQ(attach, 0) << "a debugger could attach";
    EXPECT_EQ(program.finish(), 0);
}

} // namespace
} // namespace platform::xpc
