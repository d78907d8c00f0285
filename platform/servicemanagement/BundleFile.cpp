/*
 * Opens a file inside a bundle for root: it follows no symbolic link, does not block on open, and
 * returns an invalid descriptor for anything that is not a regular file.
 */
#include "platform/servicemanagement/BundleFile.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::servicemanagement {

posix::UniqueFd openBundleFile(const std::filesystem::path& bundle, const std::filesystem::path& inside)
{
    const std::filesystem::path file = bundle / inside;
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // RESOLVE_NO_SYMLINKS refuses a link in any part of the path, not only the last one.
    how.resolve = RESOLVE_NO_SYMLINKS;
    posix::UniqueFd fd(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, file.c_str(), &how, sizeof how)));
    struct stat status {};
    // A failed open, a failed fstat and a non-regular file all return the same empty descriptor.
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return fd;
}

} // namespace platform::servicemanagement
