#pragma once

#include "platform/xpc/FileIdentity.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace platform::xpc {

/// The first page of each of some files, mapped read-only into this process, so that its own memory
/// map tells under which device and inode the kernel lists each file in any process's map. On a
/// stacked file system (overlayfs) that is not what stat answers for the file.
class MappedPages {
public:
    MappedPages() = default;
    MappedPages(const MappedPages&) = delete;
    MappedPages& operator=(const MappedPages&) = delete;
    ~MappedPages();

    /// Maps the first page of the file open for reading at `fd`; its index among the pages, or
    /// nothing, with errno set, when the file cannot be mapped.
    std::optional<std::size_t> add(int fd);
    /// What this process's memory map, read once, lists for each page, by index (nothing listed for
    /// a page gives an identity of zeros). Throws the code-signing failure when the map cannot be read.
    std::vector<FileIdentity> listedIdentities() const;

private:
    std::vector<void*> pages_;
};

} // namespace platform::xpc
