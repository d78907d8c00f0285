#pragma once

#include "platform/posix/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::xpc {

/// A stream socket connected to `path`; throws platform::Error (POSIX domain) on failure.
posix::UniqueFd connectUnixSocket(const std::string& path);

/// A stream socket bound to `path` and listening. A socket file left behind by a listener that is
/// gone is replaced; one that still answers is not (EADDRINUSE).
posix::UniqueFd listenOnUnixSocket(const std::string& path);

/// Writes every byte, retrying short writes; false when the peer is gone or the write failed.
bool writeAll(int socket, const std::uint8_t* bytes, std::size_t count);

} // namespace platform::xpc
