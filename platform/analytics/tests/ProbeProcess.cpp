#include "platform/analytics/tests/ProbeProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace platform::analytics::testing {

ProbeProcess::ProbeProcess(const std::vector<std::string>& arguments)
{
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the probe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<std::string> words{QV_ANALYTICS_TRACK_PROBE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int result = posix_spawn(&process_, words.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (result != 0) {
        ::close(output[0]);
        throw std::runtime_error("the probe did not start");
    }
    output_ = output[0];
}

ProbeProcess::~ProbeProcess()
{
    if (!ended_) {
        kill();
    }
    ::close(output_);
}

std::string ProbeProcess::readLine()
{
    std::string line;
    char byte = 0;
    while (::read(output_, &byte, 1) == 1 && byte != '\n') {
        line.push_back(byte);
    }
    return line;
}

int ProbeProcess::wait()
{
    if (!ended_) {
        while (::waitpid(process_, &status_, 0) < 0 && errno == EINTR) {
        }
        ended_ = true;
    }
    return status_;
}

int ProbeProcess::kill()
{
    if (!ended_) {
        ::kill(process_, SIGKILL);
    }
    return wait();
}

} // namespace platform::analytics::testing
