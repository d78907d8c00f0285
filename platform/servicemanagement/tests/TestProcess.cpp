/*
 * Runs a program for a test with its standard input and output on pipes, and gathers the output
 * into a buffer until an expected text shows up. The public constructor opens both pipes and hands
 * them by value to the private one. Because process_ is declared before input_ and output_, the
 * child starts while all pipe ends are still open. Only then does the parent keep its write and
 * read ends. The child's ends close with those parameters, so a read sees end of output once the
 * child exits. finish closes the input before waiting, and the destructor always ends the process
 * through terminate.
 */
#include "TestProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::servicemanagement::testing {

namespace {

// Standard error joins the output pipe only when readErrors is set. The environment map is turned
// into "NAME=value" strings and is set only when one is given.
posix::Subprocess startTestProcess(const std::vector<std::string>& arguments,
                                   const std::optional<std::map<std::string, std::string>>& environment, bool readErrors,
                                   const posix::Pipe& input, const posix::Pipe& output)
{
    posix::Subprocess::Options start{.arguments = arguments,
                                     .descriptors = {{STDIN_FILENO, input.readEnd.get()}, {STDOUT_FILENO, output.writeEnd.get()}}};
    if (readErrors)
        start.descriptors.emplace_back(STDERR_FILENO, output.writeEnd.get());
    if (environment) {
        start.environment.emplace();
        for (const auto& [name, value] : *environment)
            start.environment->push_back(name + "=" + value);
    }
    return posix::Subprocess::start(start);
}

} // namespace

TestProcess::TestProcess(const std::vector<std::string>& arguments, const std::optional<std::map<std::string, std::string>>& environment,
                         bool readErrors)
    : TestProcess(arguments, environment, readErrors, posix::Pipe::open(), posix::Pipe::open())
{
}

// The pipes' ends the child holds close when the parameters go.
TestProcess::TestProcess(const std::vector<std::string>& arguments, const std::optional<std::map<std::string, std::string>>& environment,
                         bool readErrors, posix::Pipe input, posix::Pipe output)
    : process_(startTestProcess(arguments, environment, readErrors, input, output)), input_(std::move(input.writeEnd)),
      output_(std::move(output.readEnd))
{
}

TestProcess::~TestProcess()
{
    terminate();
}

void TestProcess::write(const std::string& text)
{
    // A write after finish has reset the input does nothing, and short or failed writes are not
    // reported.
    if (input_.valid())
        (void)!::write(input_.get(), text.data(), text.size());
}

std::optional<std::string> TestProcess::readUntil(const std::string& text, std::chrono::milliseconds limit)
{
    // The deadline is fixed once, so all the polls and reads in one call share a single limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The buffer is searched before any poll, so text left over from an earlier read is
        // returned at once. For example, with "ready\nmore" buffered and text "\n", the call
        // returns "ready\n" and keeps "more".
        if (const auto found = buffered_.find(text); found != std::string::npos) {
            std::string head = buffered_.substr(0, found + text.size());
            buffered_.erase(0, found + text.size());
            return head;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{output_.get(), POLLIN, 0};
        // A passed deadline, a poll timeout or a poll error gives nothing, but whatever is
        // buffered stays for the next call.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t read = ::read(output_.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried within the same deadline.
        if (read < 0 && errno == EINTR)
            continue;
        // End of output gives nothing even when partial text is buffered, and that text stays
        // buffered.
        if (read <= 0)
            return std::nullopt;
        buffered_.append(buffer, static_cast<std::size_t>(read));
    }
}

// Strips every trailing '\n' and '\r', so "ok\r\n" becomes "ok"; an empty result passes through
// unchanged.
std::optional<std::string> TestProcess::trimmed(std::optional<std::string> line)
{
    while (line && !line->empty() && (line->back() == '\n' || line->back() == '\r'))
        line->pop_back();
    return line;
}

int TestProcess::finish()
{
    input_.reset();
    const int status = process_.wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void TestProcess::terminate()
{
    process_.signal(SIGTERM);
    // A process may ignore SIGTERM, as some tests make it do.
    if (!process_.waitFor(std::chrono::seconds(5)))
        process_.signal(SIGKILL);
    // This reaps the process whether it left on SIGTERM or was killed.
    process_.wait();
}

} // namespace platform::servicemanagement::testing
