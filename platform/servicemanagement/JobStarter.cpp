#include "platform/servicemanagement/JobStarter.h"

#include "platform/posix/Subprocess.h"
#include "platform/posix/UniqueFd.h"
#include "platform/servicemanagement/InheritedState.h"
#include "platform/servicemanagement/ServiceManagementError.h"
#include "platform/servicemanagement/ServiceManagementLog.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>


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
    int status = 0;
    try {
        status = posix::Subprocess::start({.arguments = words, .searchPath = true}).wait();
    } catch (const std::system_error&) {
        unavailable("Could not run systemctl");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        unavailable("systemctl " + arguments.front() + " failed");
}

// Whether the process named `pid` in the open /proc runs the program (or an older file replaced at its
// path) as root. The path alone is not enough: in another mount namespace the same path can name a file
// of another file system, which is not the one this blessing replaces; the program's file, or an older
// one replaced at its path, lies on the file system of the program's folder. Most processes are not
// the program, and their link says so first, at one system call each.
bool runsProgram(int processes, const char* pid, std::string_view program, dev_t programFileSystem)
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
    if (::fstatat(processes, pid, &status, 0) != 0 || status.st_uid != 0)
        return false;
    struct stat file {};
    return ::fstatat(processes, link.c_str(), &file, 0) == 0 && file.st_dev == programFileSystem;
}

void stopProcess(pid_t pid)
{
    const posix::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.valid())
        return;
    serviceManagementLog().info("Stopping the older instance %d", {pid});
    ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGTERM, nullptr, 0);
    pollfd gone{pidfd.get(), POLLIN, 0};
    if (::poll(&gone, 1, static_cast<int>(std::chrono::milliseconds(stopGrace).count())) == 0) {
        ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0);
        ::poll(&gone, 1, -1);
    }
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
// its environment and the state a system-started root program has; returns once it runs. Throws when it
// could not be run.
void spawnDetached(const fs::path& program, const fs::path& platformRoot)
{
    std::vector<std::string> environment;
    if (platformRoot != "/")
        environment.push_back("QV_PLATFORM_ROOT=" + platformRoot.string());
    const posix::UniqueFd nothing = posix::UniqueFd::open("/dev/null", O_RDWR);
    try {
        posix::Subprocess::startDetached({.arguments = {program.string()},
                                          .environment = environment,
                                          .descriptors = {{STDIN_FILENO, nothing.get()},
                                                          {STDOUT_FILENO, nothing.get()},
                                                          {STDERR_FILENO, nothing.get()}},
                                          .beforeExec = resetInheritedState});
    } catch (const std::system_error& failure) {
        unavailable("Could not start " + program.string() + ": " + failure.code().message());
    }
}

} // namespace

void JobStarter::stopOlderInstances(const fs::path& program)
{
    struct stat folder {};
    if (::stat(program.parent_path().c_str(), &folder) != 0)
        return;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr)
        return;
    const pid_t self = ::getpid();
    const std::string path = program.string();
    while (const dirent* entry = ::readdir(processes)) {
        const std::string_view name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const pid_t pid = std::stoi(entry->d_name);
        if (pid != self && runsProgram(::dirfd(processes), entry->d_name, path, folder.st_dev))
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
    const posix::UniqueFd inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!inotify.valid())
        unavailable("Could not watch for the job's sockets");
    for (const auto& socket : sockets) {
        ::unlink(socket.c_str());
        ::inotify_add_watch(inotify.get(), socket.parent_path().c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO);
    }
    spawnDetached(program, platformRoot);
    waitForSockets(sockets, inotify.get(), deadline);
}

} // namespace platform::servicemanagement
