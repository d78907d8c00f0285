#pragma once

#include <filesystem>

namespace qvdaemon::testing {

/// Waits until a stream socket listens at `path`, without connecting to it (a connection would start
/// a socket-activated service or count as a client). Its file appears at `bind()`, before the
/// `listen()` that makes it accept. False when none listened within half a minute, a guard against a
/// broken start hanging the run.
bool waitUntilListening(const std::filesystem::path& path);

} // namespace qvdaemon::testing
