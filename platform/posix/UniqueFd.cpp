/*
 * Opens files close-on-exec into an owner, and closes the held descriptor before taking another on
 * reset.
 */
#include "platform/posix/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::posix {

UniqueFd UniqueFd::open(const std::filesystem::path& path, int flags, mode_t mode)
{
    return UniqueFd(::open(path.c_str(), flags | O_CLOEXEC, mode));
}

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

} // namespace platform::posix
