#pragma once

#include "platform/xpc/FileIdentity.h"
#include "platform/xpc/PinnedProcess.h"

#include <set>
#include <string>
#include <utility>

namespace platform::xpc {

/// Proves that each executable mapping of a peer comes from its verified executable or from a regular
/// file that is root's and closed to others, found under the path the peer's memory map names it by.
/// The file found must be the very one mapped: the map must list it under the same device and inode.
/// Where stat answers another identity than the map lists (a stacked file system such as overlayfs),
/// the file is mapped here too and this process's own map tells what it lists. Such an identity may be
/// shared by files of different layers, so a file is known by its path as well: the file found must sit
/// at that very path, reached through no link, and the executable is known only under its own path.
class TrustedCodeMappings {
public:
    /// Reads the peer's map; throws the code-signing failure naming a mapping it cannot prove.
    void require(const PinnedProcess& process);

    /// A mapped file as the map shows it: the device and inode it is listed under, and its path.
    using MappedFile = std::pair<FileIdentity, std::string>;

private:
    /// Files already proved, by what the map shows of them, so that a map read again costs only the
    /// files new in it.
    std::set<MappedFile> trustedFiles_;
};

} // namespace platform::xpc
