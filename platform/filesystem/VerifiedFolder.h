#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace platform::filesystem {

/// A folder a walk opened and proved, held open, with the device and inode it had when it was proved.
class VerifiedFolder {
public:
    /// Takes over the descriptor `fd`; `info` is what `fstat` said of it.
    VerifiedFolder(int fd, const struct stat& info) : fd_(fd), device_(info.st_dev), inode_(info.st_ino) {}
    ~VerifiedFolder();
    VerifiedFolder(const VerifiedFolder&) = delete;
    VerifiedFolder& operator=(const VerifiedFolder&) = delete;

    int fd() const { return fd_; }
    /// Whether `info` describes this very folder (not a link, not another folder at its name).
    bool is(const struct stat& info) const
    {
        return S_ISDIR(info.st_mode) && info.st_dev == device_ && info.st_ino == inode_;
    }

private:
    int fd_;
    dev_t device_;
    ino_t inode_;
};

} // namespace platform::filesystem
