#include "platform/posix/Subprocess.h"

#include "platform/posix/Pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

extern char** environ;

namespace platform::posix {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t stackSize = 64 * 1024;

/// Everything the child reads or writes, made in the parent before the child exists: the child shares
/// the parent's memory until it runs the program, and writes its failure here.
struct Launch {
    /// Where the program may be, in the order tried.
    std::vector<std::string> candidates;
    std::vector<const char*> candidateTexts;
    std::vector<char*> arguments;
    std::vector<char*> environment;
    bool ownEnvironment = false;
    std::vector<std::pair<int, int>> descriptors;
    /// The copies the sources are first moved to, so that no target overwrites a source still needed.
    std::vector<int> moved;
    int firstFree = 3;
    void (*beforeExec)() = nullptr;
    bool detached = false;
    sigset_t callerMask{};
    char* childStack = nullptr;
    int failure = 0;
};

// What execvp goes past to the next folder of PATH.
bool tryNextCandidate(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ESTALE || error == ENODEV || error == ETIMEDOUT;
}

// A handler of the caller's must not run in the child, on memory the child shares with the caller.
void resetSignalHandlers()
{
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL)
            ::sigaction(signal, &defaultAction, nullptr);
    }
}

bool arrangeDescriptors(Launch& launch)
{
    for (std::size_t index = 0; index < launch.descriptors.size(); ++index) {
        launch.moved[index] = ::fcntl(launch.descriptors[index].second, F_DUPFD_CLOEXEC, launch.firstFree);
        if (launch.moved[index] < 0)
            return false;
    }
    if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
        return false;
    for (std::size_t index = 0; index < launch.descriptors.size(); ++index)
        if (::dup2(launch.moved[index], launch.descriptors[index].first) < 0)
            return false;
    return true;
}

void execute(Launch& launch)
{
    char* const* environment = launch.ownEnvironment ? launch.environment.data() : environ;
    if (launch.candidateTexts.empty()) {
        ::execve(launch.arguments.front(), launch.arguments.data(), environment);
        return;
    }
    bool denied = false;
    for (const char* candidate : launch.candidateTexts) {
        ::execve(candidate, launch.arguments.data(), environment);
        if (!tryNextCandidate(errno))
            return;
        denied = denied || errno == EACCES;
    }
    if (denied)
        errno = EACCES;
}

// The child: async-signal-safe calls on the prepared launch only.
int runChild(void* argument)
{
    auto& launch = *static_cast<Launch*>(argument);
    resetSignalHandlers();
    ::sigprocmask(SIG_SETMASK, &launch.callerMask, nullptr);
    if (arrangeDescriptors(launch) && (!launch.detached || ::chdir("/") == 0)) {
        if (launch.beforeExec != nullptr)
            launch.beforeExec();
        execute(launch);
    }
    launch.failure = errno;
    ::_exit(127);
}

// The detached program's parent: it leaves once the program runs, so that the program is reparented
// away from the caller, in a session it does not lead.
int runDetachingParent(void* argument)
{
    auto& launch = *static_cast<Launch*>(argument);
    ::setsid();
    if (::clone(runChild, launch.childStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch) < 0)
        launch.failure = errno;
    return 0;
}

void prepare(Launch& launch, const SubprocessOptions& options)
{
    if (options.arguments.empty() || options.arguments.front().empty())
        throw std::system_error(EINVAL, std::generic_category(), "no program to start");
    for (const auto& argument : options.arguments)
        launch.arguments.push_back(const_cast<char*>(argument.c_str()));
    launch.arguments.push_back(nullptr);
    if (options.environment) {
        launch.ownEnvironment = true;
        for (const auto& variable : *options.environment)
            launch.environment.push_back(const_cast<char*>(variable.c_str()));
        launch.environment.push_back(nullptr);
    }
    const std::string& program = options.arguments.front();
    if (options.searchPath && program.find('/') == std::string::npos) {
        const char* path = std::getenv("PATH");
        std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
        for (;;) {
            const auto colon = folders.find(':');
            const std::string_view folder = folders.substr(0, colon);
            launch.candidates.push_back((folder.empty() ? std::string(".") : std::string(folder)) + "/" + program);
            if (colon == std::string_view::npos)
                break;
            folders.remove_prefix(colon + 1);
        }
        for (const auto& candidate : launch.candidates)
            launch.candidateTexts.push_back(candidate.c_str());
    }
    launch.descriptors = options.descriptors;
    launch.moved.resize(options.descriptors.size(), -1);
    for (const auto& [target, source] : options.descriptors)
        launch.firstFree = std::max(launch.firstFree, target + 1);
    launch.beforeExec = options.beforeExec;
}

/// The stacks the child (and a detached program's parent) run on.
class Stacks {
public:
    explicit Stacks(std::size_t count) : size_(count * stackSize)
    {
        memory_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory_ == MAP_FAILED)
            throw std::system_error(errno, std::generic_category(), "child stack");
    }
    ~Stacks() { ::munmap(memory_, size_); }
    Stacks(const Stacks&) = delete;
    Stacks& operator=(const Stacks&) = delete;

    /// The top of stack `index` (stacks grow down).
    char* top(std::size_t index) const { return static_cast<char*>(memory_) + (index + 1) * stackSize; }

private:
    std::size_t size_;
    void* memory_;
};

/// Clones `body` on the launch with every signal blocked in the caller meanwhile; returns once the
/// child ran the program or ended. Answers the clone's result, errno set when it failed.
pid_t cloneBlocked(int (*body)(void*), char* stack, int flags, Launch& launch, int* pidfd)
{
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &launch.callerMask);
    const pid_t pid = ::clone(body, stack, flags | CLONE_VM | CLONE_VFORK | SIGCHLD, &launch, pidfd);
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &launch.callerMask, nullptr);
    errno = error;
    return pid;
}

/// The wait status of the child `pid`, once it ended; nothing, and the errno in `error`, when the wait
/// failed. The kernel reaps the children itself, their status lost, of a process that ignores SIGCHLD
/// (a disposition kept across exec, so one chosen by whoever started this process): the wait fails
/// with ECHILD once the child ended.
std::optional<int> reap(pid_t pid, int& error)
{
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid)
            return status;
        if (errno != EINTR) {
            error = errno;
            return std::nullopt;
        }
    }
}

} // namespace

Subprocess Subprocess::start(const Options& options)
{
    Launch launch;
    prepare(launch, options);
    const Stacks stacks(1);
    int pidfd = -1;
    const pid_t pid = cloneBlocked(runChild, stacks.top(0), CLONE_PIDFD, launch, &pidfd);
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "clone");
    UniqueFd ownPidfd(pidfd);
    if (launch.failure != 0) {
        // The program's failure is what the caller hears, whatever the wait for the child says.
        int ignored = 0;
        reap(pid, ignored);
        throw std::system_error(launch.failure, std::generic_category(), options.arguments.front());
    }
    return Subprocess(pid, std::move(ownPidfd));
}

void Subprocess::startDetached(const Options& options)
{
    Launch launch;
    prepare(launch, options);
    launch.detached = true;
    const Stacks stacks(2);
    launch.childStack = stacks.top(0);
    const pid_t parent = cloneBlocked(runDetachingParent, stacks.top(1), 0, launch, nullptr);
    if (parent < 0)
        throw std::system_error(errno, std::generic_category(), "clone");
    // The parent's own status says nothing: whether the program runs is in the launch.
    int ignored = 0;
    reap(parent, ignored);
    if (launch.failure != 0)
        throw std::system_error(launch.failure, std::generic_category(), options.arguments.front());
}

SubprocessOutput Subprocess::readOutput(Options options)
{
    Pipe output = Pipe::open();
    options.descriptors.emplace_back(STDOUT_FILENO, output.writeEnd.get());
    Subprocess child = start(options);
    output.writeEnd.reset();
    std::string text = readToEnd(output.readEnd.get());
    return {child.wait(), std::move(text)};
}

Subprocess::Subprocess(Subprocess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::move(other.pidfd_)), status_(other.status_)
{
}

Subprocess::~Subprocess()
{
    if (pid_ > 0 && !status_) {
        signal(SIGKILL);
        int ignored = 0;
        reap(pid_, ignored);
    }
}

int Subprocess::wait()
{
    if (!status_) {
        int error = 0;
        const auto status = reap(pid_, error);
        if (!status)
            throw std::system_error(error, std::generic_category(), "wait");
        status_ = status;
        pidfd_.reset();
    }
    return *status_;
}

std::optional<int> Subprocess::waitFor(std::chrono::milliseconds limit)
{
    if (status_)
        return status_;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ended{pidfd_.get(), POLLIN, 0};
        const int ready = ::poll(&ended, 1, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
        if (ready > 0)
            return wait();
        if (ready == 0 || errno != EINTR)
            return std::nullopt;
    }
}

void Subprocess::signal(int signal)
{
    if (!status_)
        ::syscall(SYS_pidfd_send_signal, pidfd_.get(), signal, nullptr, 0);
}

} // namespace platform::posix
