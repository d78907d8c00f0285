#include "platform/servicemanagement/BlessHelperClient.h"

#include "platform/servicemanagement/BlessHelperReport.h"
#include "platform/servicemanagement/ServiceManagementError.h"
#include "platform/servicemanagement/ServiceManagementLog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace platform::servicemanagement {

namespace {

// pkexec's statuses when it did not run the program: refused or dismissed, and not authorized or not found.
constexpr int pkexecRefused = 126;
constexpr int pkexecFailed = 127;

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(read));
    }
}

} // namespace

const char* BlessHelperClient::helperPath()
{
    return QV_BLESS_HELPER_PATH;
}

void BlessHelperClient::bless(const std::string& label)
{
    // pkexec answers a missing program with the same status as a refusal.
    if (::access(helperPath(), X_OK) != 0)
        throw serviceManagementError(SMErrorCode::toolNotValid, std::string("The bless helper ") + helperPath() + " is not installed");
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        throw serviceManagementError(SMErrorCode::internalFailure, "Could not run pkexec");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::vector<std::string> words{"/usr/bin/pkexec", "--disable-internal-agent", helperPath(), label};
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        throw serviceManagementError(SMErrorCode::internalFailure, "Could not run pkexec: " + std::string(std::strerror(spawned)));
    }
    const std::string report = readAll(output[0]);
    ::close(output[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    serviceManagementLog().debug("The bless helper ended with %d: %{public}s", {exitStatus, report});
    if (exitStatus == 0)
        return;
    if (const auto failure = BlessHelperReport::parse(report))
        throw *failure;
    if (exitStatus == pkexecRefused || exitStatus == pkexecFailed)
        throw serviceManagementError(SMErrorCode::authorizationFailure, "pkexec refused to run the bless helper");
    throw serviceManagementError(SMErrorCode::internalFailure, "The bless helper failed");
}

} // namespace platform::servicemanagement
