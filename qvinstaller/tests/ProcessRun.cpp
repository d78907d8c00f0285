/*
 * Runs programs as child processes for the tests and reports each exit status with what was
 * captured. Output is captured either to temporary files for standard output and error, or through
 * a new pseudo-terminal. Both paths share execute, which builds an environment of only the extras,
 * PATH and the given variables, and exitStatus, which waits for the child. canRunUnprivileged uses
 * runProcess to probe whether setpriv can switch users.
 */
#include "ProcessRun.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvinstaller::testing {

namespace {

/// Replaces the child with the program, given exactly the environment plus PATH and the extra variables.
[[noreturn]] void execute(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                          std::vector<std::string> variables)
{
    // Extras such as TERM come first, then the fixed PATH, then the given variables. execvpe
    // searches this PATH for argv[0].
    variables.push_back("PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    // The pointers point into variables, a by-value parameter that lives until the exec call.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // If execvpe returns, the child ends with status 127 through _exit. This skips the atexit
    // handlers and stdio buffers inherited from the test process.
    argv.push_back(nullptr);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

int exitStatus(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that did not exit normally, for example one ended by a signal, is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const pid_t child = ::fork();
    // In the child, standard output and error go to the temporary files. Standard input reads
    // /dev/null, so a program waiting for input sees end of file at once.
    if (child == 0) {
        ::dup2(::fileno(out), STDOUT_FILENO);
        ::dup2(::fileno(err), STDERR_FILENO);
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        execute(arguments, environment, {});
    }
    // The parent waits for the exit before reading, so the files hold all the output. The child's
    // writes moved the shared offset to the end, which is why read rewinds first.
    const int status = exitStatus(child);

    const auto read = [](FILE* file) {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, count);
        std::fclose(file);
        return text;
    };
    return {status, read(out), read(err)};
}

ProcessResult runInTerminal(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    int terminal = -1;
    // forkpty gives the child the new terminal as its controlling terminal and standard streams;
    // the parent reads the other side through terminal.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0)
        execute(arguments, environment, {"TERM=xterm"});
    std::string shown;
    char buffer[4096];
    // The terminal reports EIO once the program and everything it started have closed it.
    for (;;) {
        // Only EINTR leads to a retry. End of file or any other error, such as the EIO noted
        // above, ends the loop.
        const ssize_t count = ::read(terminal, buffer, sizeof buffer);
        if (count > 0)
            shown.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    ::close(terminal);
    // The terminal mixes both output streams, so err stays empty. The wait comes only after the
    // terminal has closed.
    return {exitStatus(child), shown, {}};
}

bool canRunUnprivileged()
{
    // Both conditions must hold: this process is root, and setpriv really runs true as user 65534
    // with status 0. A missing setpriv ends with 127 and so counts as no.
    return ::geteuid() == 0 && runProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}, {}).status == 0;
}

} // namespace qvinstaller::testing
