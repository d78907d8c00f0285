/*
 * Maps the first page of given files read-only into this process. It then reads this process's own
 * memory map to report which file the kernel lists at each such page. The pages stay mapped until
 * destruction, so their addresses stay meaningful for listedIdentities.
 */
#include "platform/xpc/MappedPages.h"

#include "platform/posix/UniqueFd.h"
#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/MemoryMapEntry.h"
#include "platform/xpc/ProcFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace platform::xpc {

namespace {

std::size_t pageSize()
{
    // Read once; the function-local static is initialized on the first call.
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

MappedPages::~MappedPages()
{
    for (void* page : pages_)
        ::munmap(page, pageSize());
}

std::optional<std::size_t> MappedPages::add(int fd)
{
    // One private read-only page at offset 0 is enough to make the file appear as a mapping in
    // /proc/self/maps.
    void* page = ::mmap(nullptr, pageSize(), PROT_READ, MAP_PRIVATE, fd, 0);
    if (page == MAP_FAILED)
        return std::nullopt;
    pages_.push_back(page);
    // The answer is the page's index in pages_, which is also its index in the vector
    // listedIdentities returns.
    return pages_.size() - 1;
}

std::vector<FileIdentity> MappedPages::listedIdentities() const
{
    const posix::UniqueFd maps(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
    const auto text = maps.valid() ? readProcFile(maps.get(), ProcFileMaking::inParts) : std::nullopt;
    if (!text)
        throw codeSigningRequirementFailure(std::string("this process's memory map cannot be read: ") + std::strerror(errno));
    // A page whose address no parsed line covers keeps a default FileIdentity.
    std::vector<FileIdentity> identities(pages_.size());
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto entry = MemoryMapEntry::parse(line);
        if (!entry)
            continue;
        // Every map line is checked against every page, so the cost is lines times pages
        // comparisons.
        for (std::size_t index = 0; index < pages_.size(); ++index) {
            const auto address = reinterpret_cast<std::uintptr_t>(pages_[index]);
            if (entry->start <= address && address < entry->end)
                identities[index] = entry->identity;
        }
    }
    return identities;
}

} // namespace platform::xpc
