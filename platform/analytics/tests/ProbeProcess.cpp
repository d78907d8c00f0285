/*
 * Runs the track probe as a child process whose standard output goes to a pipe. The tests get a
 * byte-wise line reader on that pipe and can wait for the child or kill it.
 */
#include "platform/analytics/tests/ProbeProcess.h"

#include "platform/posix/Pipe.h"

#include <signal.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace platform::analytics::testing {

ProbeProcess::ProbeProcess(const std::vector<std::string>& arguments)
{
    // The macro supplies the first word, the program to run, and the caller's arguments follow it.
    std::vector<std::string> words{QV_ANALYTICS_TRACK_PROBE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    try {
        posix::Pipe output = posix::Pipe::open();
        // The pipe's write end becomes the child's standard output, and only the read end is kept
        // in output_.
        process_.emplace(posix::Subprocess::start({.arguments = words, .descriptors = {{STDOUT_FILENO, output.writeEnd.get()}}}));
        output_ = std::move(output.readEnd);
    } catch (const std::system_error&) {
        // Any system_error from opening the pipe or starting the child becomes the runtime_error
        // the header promises.
        throw std::runtime_error("the probe did not start");
    }
}

std::string ProbeProcess::readLine()
{
    std::string line;
    char byte = 0;
    // Reading one byte at a time never consumes anything past the newline. End of output or a read
    // error ends the line early, so the result is empty once the output has ended.
    while (::read(output_.get(), &byte, 1) == 1 && byte != '\n') {
        line.push_back(byte);
    }
    return line;
}

int ProbeProcess::wait()
{
    return process_->wait();
}

int ProbeProcess::kill()
{
    process_->signal(SIGKILL);
    return wait();
}

} // namespace platform::analytics::testing
