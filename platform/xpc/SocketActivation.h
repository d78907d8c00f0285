#pragma once

#include "platform/posix/UniqueFd.h"

#include <filesystem>

namespace platform::xpc {

/// The listening socket the service manager passed for `path` (LISTEN_FDS, meant for this process
/// when LISTEN_PID names it), or an invalid descriptor when none was passed for it. The passed sockets
/// are taken from the environment once per process; each is handed out at most once.
posix::UniqueFd takeActivatedSocket(const std::filesystem::path& path);

} // namespace platform::xpc
