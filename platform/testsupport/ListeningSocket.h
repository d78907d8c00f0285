#pragma once

#include "platform/testsupport/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::testing {

/// Waits until a stream socket listens at `path`, without connecting to it (a connection would start
/// a socket-activated service or count as a client). Its file appears at `bind()`, before the
/// `listen()` that makes it accept. False when none listened within half a minute, a guard against a
/// broken start hanging the run.
bool waitUntilListening(const std::filesystem::path& path);

/// Starts a service that listens at `socket` (by itself, or through socket activation) and waits
/// until the socket accepts; throws when it did not within half a minute.
std::unique_ptr<ChildProcess> startListening(const std::vector<std::string>& arguments, const std::filesystem::path& socket,
                                             const ChildProcess::Options& options = {});

} // namespace platform::testing
