/*
 * Runs real programs through Subprocess and checks what the caller sees: wait statuses, and their
 * loss under a reaping SIGCHLD disposition; the errno of starts that cannot run; PATH lookup and a
 * replaced environment; descriptor remapping and closing; the step before exec; deadline waits;
 * the destructor's kill; and detaching. Parameterised suites take one named case per run, and that
 * name becomes the test's name. Output comes through pipes whose write ends the parent closes
 * before reading, since a read only ends once every copy of the write end is closed.
 */
#include "platform/posix/Pipe.h"
#include "platform/posix/Subprocess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using platform::posix::Pipe;
using platform::posix::readToEnd;
using platform::posix::Subprocess;
using platform::posix::UniqueFd;

// Answers the error code of the exception the start throws, or 0 when it starts; the returned
// Subprocess is destroyed at once, its destructor killing and reaping a child still running.
int startFailure(const Subprocess::Options& options)
{
    try {
        Subprocess::start(options);
    } catch (const std::system_error& failure) {
        return failure.code().value();
    }
    return 0;
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "subprocess-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the pattern becomes the new folder's path; a
        // failed assertion here stops the test before it runs.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    void TearDown() override { fs::remove_all(path); }

    fs::path path;
};

/// What the caller does with SIGCHLD while its child runs: the kernel reaps the children of a
/// process that ignores it, or asks not to wait for them, and drops their status.
enum class ChildSignal { handledByDefault, ignored, notWaitedFor };

/// Sets the caller's SIGCHLD disposition for as long as it lives.
class ChildSignalDisposition {
public:
    explicit ChildSignalDisposition(ChildSignal disposition)
    {
        struct sigaction action {};
        // Ignoring SIGCHLD and SA_NOCLDWAIT with the default handler both let the kernel reap the
        // child, which is what the ECHILD cases below rely on.
        action.sa_handler = disposition == ChildSignal::ignored ? SIG_IGN : SIG_DFL;
        action.sa_flags = disposition == ChildSignal::notWaitedFor ? SA_NOCLDWAIT : 0;
        ::sigaction(SIGCHLD, &action, &previous_);
    }
    ~ChildSignalDisposition() { ::sigaction(SIGCHLD, &previous_, nullptr); }

private:
    struct sigaction previous_ {};
};

struct EndCase {
    const char* name;
    const char* script;
    bool exited;
    int value;
    ChildSignal childSignal = ChildSignal::handledByDefault;
    /// The errno of a wait that cannot have the status; none when it has it.
    int waitError = 0;
};

class HowItEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(HowItEnds, WaitAnswersTheStatusOrFails)
{
    // The disposition lasts through the whole readOutput call, including its wait.
    const ChildSignalDisposition disposition(GetParam().childSignal);
    try {
        const auto [status, output] = Subprocess::readOutput({.arguments = {"/bin/sh", "-c", GetParam().script}});
        // A case expecting a wait error fails here if a status was answered instead.
        ASSERT_EQ(GetParam().waitError, 0) << "answered the status " << status;
        ASSERT_EQ(WIFEXITED(status), GetParam().exited) << status;
        // For "kill -TERM $$" the shell signals itself, so the status is a signal one and WTERMSIG
        // gives SIGTERM rather than an exit code.
        EXPECT_EQ(GetParam().exited ? WEXITSTATUS(status) : WTERMSIG(status), GetParam().value);
    } catch (const std::system_error& failure) {
        // A case that expects a status has waitError 0, so any exception thrown for it fails this
        // comparison.
        EXPECT_EQ(failure.code().value(), GetParam().waitError) << failure.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Subprocess, HowItEnds,
                         ::testing::Values(EndCase{"Success", "exit 0", true, 0}, EndCase{"ExitCode", "exit 3", true, 3},
                                           EndCase{"HighExitCode", "exit 255", true, 255},
                                           EndCase{"Terminated", "kill -TERM $$", false, SIGTERM},
                                           EndCase{"Killed", "kill -KILL $$", false, SIGKILL},
                                           EndCase{"WhileTheCallerIgnoresChildren", "exit 3", true, 3, ChildSignal::ignored, ECHILD},
                                           EndCase{"WhileTheCallerDoesNotWaitForChildren", "exit 3", true, 3,
                                                   ChildSignal::notWaitedFor, ECHILD}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct FailureCase {
    const char* name;
    Subprocess::Options options;
    int errnoValue;
};

class ExecFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ExecFailure, IsTheStartsFailureWithItsErrno)
{
    EXPECT_EQ(startFailure(GetParam().options), GetParam().errnoValue);
}

// A folder or a file without execute permission gives EACCES; a bare name without searchPath is
// tried as a path relative to the working folder; no arguments fails in the parent before any
// clone; descriptor 999 fails the child's copy with EBADF.
INSTANTIATE_TEST_SUITE_P(
    Subprocess, ExecFailure,
    ::testing::Values(FailureCase{"NoSuchProgram", {.arguments = {"/nonexistent/program"}}, ENOENT},
                      FailureCase{"NotExecutable", {.arguments = {"/etc/passwd"}}, EACCES},
                      FailureCase{"AFolder", {.arguments = {"/tmp"}}, EACCES},
                      FailureCase{"NotOnPath", {.arguments = {"no-such-program-anywhere"}, .searchPath = true}, ENOENT},
                      FailureCase{"BareNameWithoutPathSearch", {.arguments = {"sh"}}, ENOENT},
                      FailureCase{"NoArguments", {}, EINVAL},
                      FailureCase{"BadDescriptor", {.arguments = {"/bin/true"}, .descriptors = {{3, 999}}}, EBADF}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Subprocess, FindsAProgramThroughPath)
{
    // "sh" has no '/', so each PATH folder is tried in order until one runs.
    const auto [status, output] = Subprocess::readOutput({.arguments = {"sh", "-c", "echo found"}, .searchPath = true});
    EXPECT_EQ(output, "found\n");
    EXPECT_EQ(status, 0);
}

TEST(Subprocess, GivenEnvironmentReplacesTheCallers)
{
    ASSERT_EQ(::setenv("SUBPROCESS_TEST_CALLER", "caller", 1), 0);
    // The given environment holds only ONLY, so the caller's variable expands to nothing and the
    // output is "given:".
    const auto [status, output] = Subprocess::readOutput({.arguments = {"/bin/sh", "-c", "echo \"$ONLY:$SUBPROCESS_TEST_CALLER\""},
                                       .environment = std::vector<std::string>{"ONLY=given"}});
    EXPECT_EQ(output, "given:\n");
    // Without an environment the child gets this process's, including the variable set above.
    const auto [_, inherited] = Subprocess::readOutput({.arguments = {"/bin/sh", "-c", "echo \"$SUBPROCESS_TEST_CALLER\""}});
    EXPECT_EQ(inherited, "caller\n");
    ::unsetenv("SUBPROCESS_TEST_CALLER");
}

TEST(Subprocess, RedirectsInputOutputAndError)
{
    Pipe input = Pipe::open();
    Pipe output = Pipe::open();
    Subprocess child = Subprocess::start({.arguments = {"/bin/sh", "-c", "read -r line; echo \"out:$line\"; echo \"err:$line\" >&2"},
                                          .descriptors = {{STDIN_FILENO, input.readEnd.get()},
                                                          {STDOUT_FILENO, output.writeEnd.get()},
                                                          {STDERR_FILENO, output.writeEnd.get()}}});
    input.readEnd.reset();
    // The parent's copies must close: otherwise the child's read never sees end of input, and
    // readToEnd never sees end of file.
    output.writeEnd.reset();
    ASSERT_EQ(::write(input.writeEnd.get(), "hello\n", 6), 6);
    input.writeEnd.reset();
    EXPECT_EQ(readToEnd(output.readEnd.get()), "out:hello\nerr:hello\n");
    EXPECT_EQ(child.wait(), 0);
}

// A source may sit where another descriptor is to go: every source is read before any is replaced.
TEST(Subprocess, SwapsDescriptorsThatCrossEachOther)
{
    Pipe first = Pipe::open();
    Pipe second = Pipe::open();
    UniqueFd firstAt3(::fcntl(first.writeEnd.get(), F_DUPFD_CLOEXEC, 0));
    ASSERT_TRUE(firstAt3.valid());
    // The child's 3 comes from second's write end and its 4 from a copy of first's. The child
    // first copies every source above the highest target, so a source whose number is itself a
    // target is read before being replaced.
    Subprocess child = Subprocess::start({.arguments = {"/bin/sh", "-c", "echo one >&3; echo two >&4"},
                                          .descriptors = {{3, second.writeEnd.get()}, {4, firstAt3.get()}}});
    first.writeEnd.reset();
    second.writeEnd.reset();
    // All parent copies of both write ends are closed, so each read below ends when the child
    // exits.
    firstAt3.reset();
    EXPECT_EQ(readToEnd(first.readEnd.get()), "two\n");
    EXPECT_EQ(readToEnd(second.readEnd.get()), "one\n");
    EXPECT_EQ(child.wait(), 0);
}

TEST(Subprocess, PassesOnlyTheDescriptorsNamed)
{
    // Left open across exec on purpose, as a careless caller (or a library) might.
    const UniqueFd inheritable(::open("/dev/null", O_RDONLY));
    // Opened without O_CLOEXEC; it must still be absent in the child, since every descriptor from
    // 3 up is marked close-on-exec there.
    ASSERT_TRUE(inheritable.valid());
    // Close-on-exec here, yet it appears as 5, because dup2 clears that flag on the copy.
    const UniqueFd passed = UniqueFd::open("/dev/null", O_RDONLY);
    // The program lists its own descriptors once it runs (the kernel closes the others at the exec,
    // just after the start returns): those named, and the folder it reads, 3, the lowest free.
    const auto [status, output] =
        Subprocess::readOutput({.arguments = {"/bin/ls", "/proc/self/fd"}, .descriptors = {{5, passed.get()}}});
    EXPECT_EQ(status, 0);
    // The inheritable descriptor is absent, and nothing else leaks past the standard three and 5.
    EXPECT_EQ(output, "0\n1\n2\n3\n5\n");
}

TEST(Subprocess, RunsTheStepBeforeExecInTheChild)
{
    // umask belongs to the process, not to the shared memory, so the child's change must leave the
    // caller's 022 in place, as checked below.
    const mode_t callers = ::umask(022);
    // A lambda without captures converts to the plain function pointer that beforeExec takes.
    const auto [status, output] = Subprocess::readOutput({.arguments = {"/bin/sh", "-c", "umask"}, .beforeExec = [] { ::umask(077); }});
    EXPECT_EQ(output, "0077\n");
    EXPECT_EQ(::umask(callers), 022);
}

TEST(Subprocess, WaitsWithADeadlineAndKills)
{
    Subprocess child = Subprocess::start({.arguments = {"/bin/sleep", "600"}});
    // The pidfd poll times out after 50 ms while sleep runs, so nothing is answered.
    EXPECT_EQ(child.waitFor(std::chrono::milliseconds(50)), std::nullopt);
    child.signal(SIGKILL);
    // Once killed, the pidfd becomes readable, and waitFor reaps through wait.
    const auto status = child.waitFor(std::chrono::minutes(1));
    ASSERT_TRUE(status && WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGKILL);
    // A second wait answers the status cached by the first.
    EXPECT_EQ(child.wait(), *status);
}

TEST(Subprocess, KillsAndReapsAChildStillRunningWhenItGoes)
{
    pid_t pid = 0;
    {
        const Subprocess child = Subprocess::start({.arguments = {"/bin/sleep", "600"}});
        pid = child.pid();
    }
    siginfo_t info{};
    // The destructor killed and reaped the child, so no such child remains; WNOHANG keeps the call
    // from blocking if one did.
    EXPECT_NE(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG), 0);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Folder, DetachedProgramRunsInItsOwnSessionAwayFromTheCaller)
{
    Pipe output = Pipe::open();
    // The shell prints its own /proc stat line, then its working folder.
    Subprocess::startDetached({.arguments = {"/bin/sh", "-c", "cat /proc/$$/stat; pwd"},
                               .descriptors = {{STDOUT_FILENO, output.writeEnd.get()}}});
    output.writeEnd.reset();
    std::istringstream lines(readToEnd(output.readEnd.get()));
    std::string stat;
    std::string folder;
    std::getline(lines, stat);
    std::getline(lines, folder);
    // pid (comm) state ppid pgrp session ...
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
    fields >> state >> parent >> group >> session;
    // stoi reads the leading pid field and stops at the first space.
    const pid_t pid = std::stoi(stat);
    // The intermediate parent has left, so the program's parent is not this process.
    EXPECT_NE(parent, ::getpid());
    EXPECT_NE(session, ::getsid(0));
    // The intermediate parent called setsid and leads the new session, so the program, its child,
    // does not.
    EXPECT_NE(session, pid);
    EXPECT_EQ(folder, "/");
}

// The file exists but has only owner read permission, so its exec fails with EACCES, reported
// through the launch the grandchild shares.
TEST_F(Folder, DetachedProgramThatCannotRunIsReported)
{
    const fs::path script = path / "not-executable";
    // The temporary stream writes and closes the file at the end of this statement.
    std::ofstream(script) << "#!/bin/sh\n";
    fs::permissions(script, fs::perms::owner_read);
    try {
        Subprocess::startDetached({.arguments = {script.string()}});
        FAIL() << "started";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code().value(), EACCES);
    }
}

} // namespace
