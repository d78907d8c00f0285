#include "platform/testsupport/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

extern char** environ;

namespace platform::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Options& options)
{
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(in[0]);
        ::close(in[1]);
        throw std::system_error(error, std::generic_category(), "pipe");
    }

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (options.errorFile)
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.errorFile->c_str(),
                                           O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (options.descriptorAsFd3 >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, options.descriptorAsFd3, 3);

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (spawned != 0) {
        reaped_ = true;
        throw std::system_error(spawned, std::generic_category(), arguments.front());
    }
}

ChildProcess::~ChildProcess()
{
    if (!reaped_)
        kill();
    closeInput();
    ::close(output_);
}

void ChildProcess::writeLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::system_error(errno, std::generic_category(), "write to child");
}

std::optional<std::string> ChildProcess::readLine()
{
    for (;;) {
        const auto newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, 60'000) <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t count = ::read(output_, chunk, sizeof chunk);
        if (count <= 0) {
            if (buffered_.empty())
                return std::nullopt;
            return std::exchange(buffered_, {});
        }
        buffered_.append(chunk, static_cast<std::size_t>(count));
    }
}

std::string ChildProcess::ask(const std::string& line)
{
    writeLine(line);
    return readLine().value_or("(no answer)");
}

std::vector<std::string> ChildProcess::readAllLines()
{
    std::vector<std::string> lines;
    for (auto line = readLine(); line; line = readLine())
        lines.push_back(*line);
    return lines;
}

void ChildProcess::closeInput()
{
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

int ChildProcess::finish()
{
    closeInput();
    return wait();
}

void ChildProcess::terminate()
{
    signalAndWait(SIGTERM);
}

void ChildProcess::kill()
{
    signalAndWait(SIGKILL);
}

int ChildProcess::signalAndWait(int signal)
{
    if (reaped_)
        return 0;
    ::kill(pid_, signal);
    return wait();
}

int ChildProcess::wait()
{
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace platform::testing
