#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qvdaemon::testing {

struct CommandOutput {
    int status;
    std::string text;
};

/// Runs a shell command line; its exit status and its standard output and error together.
inline CommandOutput runCommandLine(const std::string& commandLine)
{
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    std::string text;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, count);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

/// Runs a command whose words pass to it as they are, without the shell reading them.
inline CommandOutput runCommand(const std::vector<std::string>& words)
{
    std::string commandLine;
    for (const std::string& word : words) {
        commandLine += '\'';
        for (char c : word)
            commandLine += c == '\'' ? std::string("'\\''") : std::string(1, c);
        commandLine += "' ";
    }
    return runCommandLine(commandLine);
}

} // namespace qvdaemon::testing
