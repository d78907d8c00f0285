/*
 * Runs helper programs for the completion tests and looks them up on PATH.
 */
#include "ShellRun.h"

#include "platform/posix/Subprocess.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace platform::cli::sample {

ShellResult runProgram(const std::vector<std::string>& arguments)
{
    try {
        const auto [status, output] = posix::Subprocess::readOutput({.arguments = arguments, .searchPath = true});
        // A program ended by a signal reports -1, which no real exit status can be.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    } catch (const std::system_error&) {
        // As a shell answers a program it cannot run.
        return {127, ""};
    }
}

bool programExists(const std::string& name)
{
    // An unset PATH counts as empty, so nothing is found; an empty entry yields a path relative to
    // the current folder.
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');) {
        if (::access((std::filesystem::path(folder) / name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

} // namespace platform::cli::sample
