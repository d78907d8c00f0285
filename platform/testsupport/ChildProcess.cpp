/*
 * Runs a child for tests with its standard input and output on pipes. Standard error can
 * optionally be appended to a file, and an extra descriptor can be given as fd 3. Output is read
 * in chunks into a buffer and handed out line by line. ask pairs one written line with one read
 * line. finish closes the input before reaping, and wait reports a death by signal as 128 plus the
 * signal number.
 */
#include "platform/testsupport/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace platform::testing {

namespace {

posix::Subprocess startChild(const std::vector<std::string>& arguments, const ChildProcessOptions& options,
                             const posix::Pipe& input, const posix::Pipe& output)
{
    posix::Subprocess::Options start{.arguments = arguments,
                                     .descriptors = {{STDIN_FILENO, input.readEnd.get()}, {STDOUT_FILENO, output.writeEnd.get()}}};
    posix::UniqueFd errors;
    // The error file is created with mode 0644 when missing and appended to, never truncated.
    if (options.errorFile) {
        errors = posix::UniqueFd::open(*options.errorFile, O_WRONLY | O_CREAT | O_APPEND, 0644);
        start.descriptors.emplace_back(STDERR_FILENO, errors.get());
    }
    // A negative descriptorAsFd3 means the child gets no fd 3.
    if (options.descriptorAsFd3 >= 0)
        start.descriptors.emplace_back(3, options.descriptorAsFd3);
    return posix::Subprocess::start(start);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Options& options)
    : ChildProcess(arguments, options, posix::Pipe::open(), posix::Pipe::open())
{
}

// The pipes' ends the child holds close when the parameters go.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Options& options, posix::Pipe input, posix::Pipe output)
    : input_(std::move(input.writeEnd)), output_(std::move(output.readEnd)), process_(startChild(arguments, options, input, output))
{
}

void ChildProcess::writeLine(const std::string& line)
{
    const std::string text = line + "\n";
    if (::write(input_.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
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
        pollfd ready{output_.get(), POLLIN, 0};
        // The 60-second limit applies to each poll rather than to the whole call; on a timeout the
        // call returns nothing and the buffer is kept.
        if (::poll(&ready, 1, 60'000) <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t count = ::read(output_.get(), chunk, sizeof chunk);
        // At end of output, text left without a newline comes back as a last line. For example,
        // "done" is returned and then the next call returns nothing.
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
    // A missing answer becomes the text "(no answer)", so tests can compare strings directly.
    return readLine().value_or("(no answer)");
}

std::vector<std::string> ChildProcess::readAllLines()
{
    std::vector<std::string> lines;
    // This stops at end of output or after 60 seconds without any output.
    for (auto line = readLine(); line; line = readLine())
        lines.push_back(*line);
    return lines;
}

void ChildProcess::closeInput()
{
    input_.reset();
}

int ChildProcess::finish()
{
    // Closing the input first lets a child that reads until end of input exit, instead of leaving
    // wait blocked.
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

void ChildProcess::signalAndWait(int signal)
{
    process_.signal(signal);
    wait();
}

int ChildProcess::wait()
{
    const int status = process_.wait();
    // For example, SIGTERM (15) gives 143 and SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace platform::testing
