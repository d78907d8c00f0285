#include "platform/servicemanagement/JobStarter.h"

#include "platform/servicemanagement/InheritedState.h"
#include "platform/servicemanagement/ServiceManagementError.h"
#include "platform/servicemanagement/ServiceManagementLog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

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

bool runsProgram(const fs::path& process, const std::string& program)
{
    struct stat status {};
    if (::stat(process.c_str(), &status) != 0 || status.st_uid != 0)
        return false;
    std::error_code error;
    const std::string executable = fs::read_symlink(process / "exe", error).string();
    return !error && (executable == program || executable == program + " (deleted)");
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

// Runs the program in its own session, reparented away from the caller, with only the platform root in
// its environment. Throws when it could not be run.
void spawnDetached(const fs::path& program, const fs::path& platformRoot)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        unavailable("Could not start the job");
    const std::string rootVariable = "QV_PLATFORM_ROOT=" + platformRoot.string();
    const std::string programText = program.string();
    const pid_t middle = ::fork();
    if (middle == 0) {
        resetInheritedState();
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
        ::chdir("/");
        char* argv[] = {const_cast<char*>(programText.c_str()), nullptr};
        char* withRoot[] = {const_cast<char*>(rootVariable.c_str()), nullptr};
        char* none[] = {nullptr};
        ::execve(argv[0], argv, platformRoot == "/" ? none : withRoot);
        const int failure = errno;
        (void)!::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report[1]);
    if (middle > 0)
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
    int failure = 0;
    const ssize_t got = middle > 0 ? ::read(report[0], &failure, sizeof failure) : -1;
    ::close(report[0]);
    if (middle < 0 || got != 0)
        unavailable("Could not start " + programText + ": " + std::strerror(middle < 0 ? errno : failure));
}

} // namespace

void JobStarter::stopOlderInstances(const fs::path& program)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(name);
        if (pid != ::getpid() && runsProgram(entry.path(), program.string()))
            stopProcess(pid);
    }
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
