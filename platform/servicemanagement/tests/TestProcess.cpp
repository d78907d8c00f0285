#include "TestProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace platform::servicemanagement::testing {

TestProcess::TestProcess(const std::vector<std::string>& arguments, const std::optional<std::map<std::string, std::string>>& environment,
                         bool readErrors)
{
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> variables;
    if (environment)
        for (const auto& [name, value] : *environment)
            variables.push_back(name + "=" + value);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        if (readErrors)
            ::dup2(out[1], 2);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (environment) {
            std::vector<char*> envp;
            for (const auto& variable : variables)
                envp.push_back(const_cast<char*>(variable.c_str()));
            envp.push_back(nullptr);
            ::execve(argv[0], argv.data(), envp.data());
        } else {
            ::execv(argv[0], argv.data());
        }
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

TestProcess::~TestProcess()
{
    if (!reaped_)
        terminate();
    if (input_ >= 0)
        ::close(input_);
    ::close(output_);
}

void TestProcess::write(const std::string& text)
{
    if (input_ >= 0)
        (void)!::write(input_, text.data(), text.size());
}

std::optional<std::string> TestProcess::readUntil(const std::string& text, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (const auto found = buffered_.find(text); found != std::string::npos) {
            std::string head = buffered_.substr(0, found + text.size());
            buffered_.erase(0, found + text.size());
            return head;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t read = ::read(output_, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return std::nullopt;
        buffered_.append(buffer, static_cast<std::size_t>(read));
    }
}

std::optional<std::string> TestProcess::trimmed(std::optional<std::string> line)
{
    while (line && !line->empty() && (line->back() == '\n' || line->back() == '\r'))
        line->pop_back();
    return line;
}

int TestProcess::finish()
{
    if (input_ >= 0)
        ::close(std::exchange(input_, -1));
    return reap();
}

void TestProcess::terminate()
{
    if (reaped_)
        return;
    ::kill(pid_, SIGTERM);
    // A process may ignore SIGTERM, as some tests make it do.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    pollfd ended{pidfd, POLLIN, 0};
    if (pidfd >= 0 && ::poll(&ended, 1, 5'000) == 0)
        ::kill(pid_, SIGKILL);
    if (pidfd >= 0)
        ::close(pidfd);
    reap();
}

int TestProcess::reap()
{
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace platform::servicemanagement::testing
