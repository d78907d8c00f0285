#pragma once

#include "platform/posix/UniqueFd.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <utility>

namespace platform::filesystem {

/// A folder a walk opened and proved, held open, with the device and inode it had when it was proved.
class VerifiedFolder {
public:
    /// Takes over the descriptor `fd`; `info` is what `fstat` said of it.
    VerifiedFolder(posix::UniqueFd fd, const struct stat& info)
        : fd_(std::move(fd)), device_(info.st_dev), inode_(info.st_ino)
    {
    }

    int fd() const { return fd_.get(); }
    /// Whether `info` describes this very folder (not a link, not another folder at its name).
    bool is(const struct stat& info) const
    {
        return S_ISDIR(info.st_mode) && info.st_dev == device_ && info.st_ino == inode_;
    }

private:
    posix::UniqueFd fd_;
    dev_t device_;
    ino_t inode_;
};

} // namespace platform::filesystem
