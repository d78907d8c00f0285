/*
 * Starts a test program through posix_spawn with pipes on its standard input and output, reads its
 * output by lines, and reaps it. The constructor keeps the parent's pipe ends in input_ and
 * output_, and readLine keeps unread output in buffered_ between calls. finish and kill both reap
 * the child and set reaped_, which tells the destructor not to kill it again.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

extern char** environ;

namespace platform::xpc::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, int socketAsFd3)
{
    int input[2];
    int output[2];
    // O_CLOEXEC keeps the pipe ends out of the child except the two that the dup2 actions place on
    // its descriptors 0 and 1, since a dup2 action clears the flag on its target.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (socketAsFd3 >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, socketAsFd3, 3);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // argv[0] is taken as the path itself, with no PATH search; the pointers into arguments stay
    // valid throughout the call.
    const int result = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // The child's ends are closed here, so the output pipe reaches end of file once the child
    // exits, and the child sees end of input once input_ is closed.
    input_ = input[1];
    output_ = output[0];
    if (result != 0)
        throw std::runtime_error("cannot start " + arguments.front());
}

ChildProcess::~ChildProcess()
{
    if (!reaped_)
        kill();
    ::close(input_);
    ::close(output_);
}

std::string ChildProcess::readLine()
{
    for (;;) {
        const auto newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        pollfd entry{output_, POLLIN, 0};
        // After 60 seconds of silence an empty line is returned, as a guard against a hung child.
        if (::poll(&entry, 1, 60'000) <= 0)
            return {};
        char chunk[512];
        const ssize_t count = ::read(output_, chunk, sizeof chunk);
        // At the end of the stream a last line without a newline is returned, or an empty one when
        // nothing is left.
        if (count <= 0)
            return std::exchange(buffered_, {});
        buffered_.append(chunk, static_cast<std::size_t>(count));
    }
}

std::vector<std::string> ChildProcess::readAllLines()
{
    std::vector<std::string> lines;
    // An empty line in the output also stops the loop, just as the end of the output does.
    for (std::string line = readLine(); !line.empty(); line = readLine())
        lines.push_back(line);
    return lines;
}

int ChildProcess::finish()
{
    ::close(input_);
    input_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    // A child ended by a signal reports 128 plus the signal number, so 137 after SIGKILL.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ChildProcess::kill()
{
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Waiting right after SIGKILL reaps the child, so no zombie is left.
    reaped_ = true;
}

} // namespace platform::xpc::testing
