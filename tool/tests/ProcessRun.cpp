/*
 * Test helpers that fork and exec a program, capture its stdout and stderr in temporary files,
 * wait for it, then read both back; the second helper uses this to probe switching to user 65534.
 */
#include "ProcessRun.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tool::testing {

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const pid_t child = ::fork();
    // The child writes both streams to the temporary files and gets an empty stdin, so the program
    // never waits for input.
    if (child == 0) {
        ::dup2(::fileno(out), STDOUT_FILENO);
        ::dup2(::fileno(err), STDERR_FILENO);
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        // PATH always comes first, so a PATH in the given environment ends up as a second entry.
        std::vector<std::string> variables{"PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"};
        for (const auto& [name, value] : environment)
            variables.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);

    const auto read = [](FILE* file) {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, count);
        std::fclose(file);
        return text;
    };
    // A child killed by a signal reports -1 instead of an exit code.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

bool canRunUnprivileged()
{
    return ::geteuid() == 0 && runProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}, {}).status == 0;
}

} // namespace tool::testing
