/*
 * Makes close-on-exec pipes, throwing on failure, and reads a descriptor into a string until end
 * of file.
 */
#include "platform/posix/Pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform::posix {

Pipe Pipe::open()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

std::string readToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // Only an interrupted read is retried; end of file or an error returns the text so far.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace platform::posix
