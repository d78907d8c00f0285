/*
 * Parses one line of a /proc maps file with sscanf into a MemoryMapEntry: its address range,
 * whether it is executable, the device and inode listed, and its path, if any.
 */
#include "platform/xpc/MemoryMapEntry.h"

#include <sys/sysmacros.h>

#include <cstdio>

namespace platform::xpc {

std::optional<MemoryMapEntry> MemoryMapEntry::parse(const std::string& line)
{
    // start-end perms offset major:minor inode [path]
    unsigned long long start = 0;
    unsigned long long end = 0;
    char permissions[8] = {};
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
    int pathStart = 0;
    // Fewer than six conversions means this is not a map line. %*x skips the offset, and %n, which
    // is not counted, marks where the path starts.
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %*x %x:%x %llu %n", &start, &end, permissions, &major, &minor, &inode,
                    &pathStart)
        < 6)
        return std::nullopt;
    MemoryMapEntry entry;
    entry.start = static_cast<std::uintptr_t>(start);
    entry.end = static_cast<std::uintptr_t>(end);
    // The third permission letter, as in r-xp, marks execute.
    entry.executable = permissions[2] == 'x';
    entry.identity = {makedev(major, minor), static_cast<ino_t>(inode)};
    if (pathStart > 0)
        entry.path = line.substr(static_cast<std::size_t>(pathStart));
    return entry;
}

} // namespace platform::xpc
