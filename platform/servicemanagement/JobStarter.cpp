#include "platform/servicemanagement/JobStarter.h"

#include "platform/servicemanagement/InheritedState.h"
#include "platform/servicemanagement/ServiceManagementError.h"
#include "platform/servicemanagement/ServiceManagementLog.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

extern char** environ;

namespace platform::servicemanagement {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto stopGrace = std::chrono::seconds(5);
constexpr auto startLimit = std::chrono::seconds(10);

[[noreturn]] void unavailable(const std::string& why)
{
    throw serviceManagementError(SMErrorCode::serviceUnavailable, why);
}

int remainingMilliseconds(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void runSystemctl(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{"systemctl"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ) != 0)
        unavailable("Could not run systemctl");
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        unavailable("systemctl " + arguments.front() + " failed");
}

// The mount namespace a process sees its files in: a path names the program only within one.
std::optional<std::pair<dev_t, ino_t>> mountNamespace(int processes, const std::string& pid)
{
    struct stat status {};
    if (::fstatat(processes, (pid + "/ns/mnt").c_str(), &status, 0) != 0)
        return std::nullopt;
    return std::pair(status.st_dev, status.st_ino);
}

// Whether the process named `pid` in the open /proc runs the program (or an older file replaced at its
// path) as root, in our mount namespace: another namespace's file at the same path is not ours to stop.
// Most processes are not, and their link says so first, at one system call each.
bool runsProgram(int processes, const char* pid, std::string_view program, const std::optional<std::pair<dev_t, ino_t>>& ours)
{
    char executable[PATH_MAX];
    const std::string link = std::string(pid) + "/exe";
    const ssize_t length = ::readlinkat(processes, link.c_str(), executable, sizeof executable);
    if (length < 0)
        return false;
    const std::string_view path(executable, static_cast<std::size_t>(length));
    if (!path.starts_with(program) || (path.size() != program.size() && path.substr(program.size()) != " (deleted)"))
        return false;
    struct stat status {};
    return ::fstatat(processes, pid, &status, 0) == 0 && status.st_uid == 0 && mountNamespace(processes, pid) == ours;
}

void stopProcess(pid_t pid)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return;
    serviceManagementLog().info("Stopping the older instance %d", {pid});
    ::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0);
    pollfd gone{pidfd, POLLIN, 0};
    if (::poll(&gone, 1, static_cast<int>(std::chrono::milliseconds(stopGrace).count())) == 0) {
        ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
        ::poll(&gone, 1, -1);
    }
    ::close(pidfd);
}

bool socketReady(const fs::path& socket)
{
    struct stat status {};
    // The daemon opens its socket to everyone once it listens.
    return ::lstat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && (status.st_mode & 0666) == 0666;
}

void waitForSockets(const std::vector<fs::path>& sockets, int inotify, Clock::time_point deadline)
{
    for (const auto& socket : sockets) {
        while (!socketReady(socket)) {
            pollfd event{inotify, POLLIN, 0};
            if (::poll(&event, 1, remainingMilliseconds(deadline)) <= 0)
                unavailable("The job did not open " + socket.string());
            char buffer[4096];
            while (::read(inotify, buffer, sizeof buffer) < 0 && errno == EINTR) {
            }
        }
    }
}

// What the two processes that start the job need, all prepared beforehand: until the program runs they
// share the caller's memory (no copy of it to make, which a fork of a large caller spends milliseconds
// on), so they make system calls only, each on its own stack, and report a failure here.
struct Launch {
    const char* program;
    char* const* arguments;
    char* const* environment;
    char* programStack;
    int failure = 0;
};

int runProgram(void* argument)
{
    auto& launch = *static_cast<Launch*>(argument);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    ::chdir("/");
    ::execve(launch.program, launch.arguments, launch.environment);
    launch.failure = errno;
    return 127;
}

// The program's parent, which leaves as soon as the program runs so that it is reparented away from the
// caller, in a session of its own that it does not lead.
int startInOwnSession(void* argument)
{
    auto& launch = *static_cast<Launch*>(argument);
    resetInheritedState();
    ::setsid();
    if (::clone(runProgram, launch.programStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch) < 0)
        launch.failure = errno;
    return 0;
}

// Runs the program in its own session, reparented away from the caller, with only the platform root in
// its environment; returns once it runs. Throws when it could not be run.
void spawnDetached(const fs::path& program, const fs::path& platformRoot)
{
    const std::string rootVariable = "QV_PLATFORM_ROOT=" + platformRoot.string();
    const std::string programText = program.string();
    char* arguments[] = {const_cast<char*>(programText.c_str()), nullptr};
    char* withRoot[] = {const_cast<char*>(rootVariable.c_str()), nullptr};
    char* none[] = {nullptr};
    constexpr std::size_t stackSize = 64 * 1024;
    void* stacks = ::mmap(nullptr, 2 * stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stacks == MAP_FAILED)
        unavailable("Could not start " + programText + ": " + std::strerror(errno));
    Launch launch{arguments[0], arguments, platformRoot == "/" ? none : withRoot, static_cast<char*>(stacks) + stackSize};
    // No handler of the caller's may run on the shared memory before the new process resets them all.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    // Returns once the intermediate process is gone, and with it the wait for the program to run.
    const pid_t middle = ::clone(startInOwnSession, static_cast<char*>(stacks) + 2 * stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch);
    const int failure = middle < 0 ? errno : launch.failure;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (middle > 0)
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
    ::munmap(stacks, 2 * stackSize);
    if (failure != 0)
        unavailable("Could not start " + programText + ": " + std::strerror(failure));
}

} // namespace

void JobStarter::stopOlderInstances(const fs::path& program)
{
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr)
        return;
    const pid_t self = ::getpid();
    const std::string path = program.string();
    const auto ours = mountNamespace(::dirfd(processes), "self");
    while (const dirent* entry = ::readdir(processes)) {
        const std::string_view name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const pid_t pid = std::stoi(entry->d_name);
        if (pid != self && runsProgram(::dirfd(processes), entry->d_name, path, ours))
            stopProcess(pid);
    }
    ::closedir(processes);
}

void JobStarter::start(const std::string& label, const fs::path& program, const std::vector<fs::path>& sockets,
                       const fs::path& platformRoot)
{
    if (platformRoot == "/" && sd_booted() > 0) {
        runSystemctl({"daemon-reload"});
        runSystemctl({"stop", label + ".service"});
        runSystemctl({"enable", "--now", label + ".socket"});
        return;
    }

    stopOlderInstances(program);
    const auto deadline = Clock::now() + startLimit;
    const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify < 0)
        unavailable("Could not watch for the job's sockets");
    for (const auto& socket : sockets) {
        ::unlink(socket.c_str());
        ::inotify_add_watch(inotify, socket.parent_path().c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO);
    }
    try {
        spawnDetached(program, platformRoot);
        waitForSockets(sockets, inotify, deadline);
    } catch (...) {
        ::close(inotify);
        throw;
    }
    ::close(inotify);
}

} // namespace platform::servicemanagement
