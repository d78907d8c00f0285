#include "platform/xpc/TrustedCodeMappings.h"

#include "platform/posix/UniqueFd.h"
#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/MappedPages.h"
#include "platform/xpc/MemoryMapEntry.h"
#include "platform/xpc/ProcFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <sstream>
#include <vector>

namespace platform::xpc {

namespace {

using MappedFile = TrustedCodeMappings::MappedFile;

platform::Error untrustedCode(const std::string& path)
{
    return codeSigningRequirementFailure("the peer runs code from " + path
                                         + ", which is neither signed nor root's and closed to others");
}

platform::Error notTheMappedFile(const std::string& path)
{
    return codeSigningRequirementFailure("the peer runs code from " + path
                                         + ", and the file found there is not shown to be the one mapped");
}

/// What the link `name` in `folder` names; for a /proc link, the file's path as the kernel names it now,
/// the way the map names every file.
std::string linkTarget(int folder, const std::string& name)
{
    char path[PATH_MAX];
    const ssize_t size = ::readlinkat(folder, name.c_str(), path, sizeof path);
    return size > 0 ? std::string(path, static_cast<std::size_t>(size)) : std::string();
}

std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool isRootsAndClosed(const struct stat& file)
{
    return S_ISREG(file.st_mode) && file.st_uid == 0 && (file.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

/// A file located (open with O_PATH, so that only a proved file is ever opened) opened for reading
/// through its own descriptor, so that no other can be swapped in.
posix::UniqueFd openLocated(int located)
{
    return posix::UniqueFd::open(descriptorPath(located), O_RDONLY);
}

/// Throws unless the file at `path` is root's and closed to others. Answers nothing when stat proves
/// it the file the map lists as `identity`; otherwise the index of its page, added to `pages` to learn
/// what the map lists for it.
std::optional<std::size_t> proveRootsFile(const std::string& path, const FileIdentity& identity, MappedPages& pages)
{
    struct stat found {};
    if (path.empty() || path.front() != '/' || ::stat(path.c_str(), &found) != 0 || !isRootsAndClosed(found))
        throw untrustedCode(path);
    // On all but stacked file systems stat answers what the map lists, which proves the file.
    if (FileIdentity::of(found) == identity)
        return std::nullopt;
    const posix::UniqueFd located = posix::UniqueFd::open(path, O_PATH | O_NOFOLLOW);
    if (!located.valid() || ::fstat(located.get(), &found) != 0 || !isRootsAndClosed(found))
        throw untrustedCode(path);
    // The identity the map lists may be shared by files of different layers: the file found must also
    // be where the map says, not reached through a link.
    if (linkTarget(AT_FDCWD, descriptorPath(located.get())) != path)
        throw notTheMappedFile(path);
    const posix::UniqueFd readable = openLocated(located.get());
    const auto page = readable.valid() ? pages.add(readable.get()) : std::nullopt;
    if (!page)
        throw notTheMappedFile(path);
    return page;
}

/// Throws unless each file is the peer's executable or a file of root's closed to others, and the one
/// mapped.
void prove(const PinnedProcess& process, const std::set<MappedFile>& files)
{
    const std::string executablePath = linkTarget(process.procFolder(), "exe");
    // Files whose stat identity is not what the map lists, mapped here to learn what it lists.
    MappedPages pages;
    std::vector<std::pair<const MappedFile*, std::size_t>> listedAs;
    std::optional<std::size_t> executablePage;
    for (const MappedFile& file : files) {
        const auto& [identity, path] = file;
        if (path != executablePath) {
            if (const auto page = proveRootsFile(path, identity, pages))
                listedAs.emplace_back(&file, *page);
            continue;
        }
        if (FileIdentity::of(process.executableStat()) == identity)
            continue;
        if (!executablePage)
            executablePage = pages.add(process.executable());
        if (!executablePage)
            throw notTheMappedFile(path);
        listedAs.emplace_back(&file, *executablePage);
    }
    if (listedAs.empty())
        return;
    const std::vector<FileIdentity> listed = pages.listedIdentities();
    for (const auto& [file, page] : listedAs) {
        if (listed[page] != file->first)
            throw notTheMappedFile(file->second);
    }
}

} // namespace

void TrustedCodeMappings::require(const PinnedProcess& process)
{
    std::istringstream maps(readPeerProcFile(process, "maps"));
    std::set<MappedFile> unproved;
    std::string line;
    while (std::getline(maps, line)) {
        auto entry = MemoryMapEntry::parse(line);
        if (!entry)
            throw codeSigningRequirementFailure("the peer's memory map cannot be read");
        MappedFile file{entry->identity, std::move(entry->path)};
        if (entry->executable && entry->identity.inode != 0 && !trustedFiles_.contains(file))
            unproved.insert(std::move(file));
    }
    if (unproved.empty())
        return;
    prove(process, unproved);
    trustedFiles_.merge(unproved);
}

} // namespace platform::xpc
