#pragma once

#include "platform/posix/UniqueFd.h"
#include "platform/xpc/PinnedProcess.h"

#include <optional>
#include <string>

namespace platform::xpc {

/// How a /proc file is made: the status in one piece for each read (so a read that does not fill the
/// buffer holds all of it), the others a page or a line at a time.
enum class ProcFileMaking { onePiece, inParts };

/// The whole file open at `fd`, read from its start: /proc files are made afresh for each read from
/// offset 0. Nothing, with errno set, when a read fails.
std::optional<std::string> readProcFile(int fd, ProcFileMaking making);

/// One of the peer's /proc files, open for reading; throws the code-signing failure naming it.
posix::UniqueFd openPeerProcFile(const PinnedProcess& process, const char* name);
/// The whole of one of the peer's /proc files; throws the code-signing failure naming it.
std::string readPeerProcFile(const PinnedProcess& process, const char* name);
/// The same, from a file already open.
std::string readPeerProcFile(int fd, const char* name, ProcFileMaking making);

} // namespace platform::xpc
