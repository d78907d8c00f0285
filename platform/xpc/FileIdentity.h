#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <compare>

namespace platform::xpc {

/// A file as a device and an inode number, the way stat or a memory map names it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    static FileIdentity of(const struct stat& file) { return {file.st_dev, file.st_ino}; }
    auto operator<=>(const FileIdentity&) const = default;
};

} // namespace platform::xpc
