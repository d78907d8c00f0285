#pragma once

#include "platform/posix/Subprocess.h"
#include "platform/posix/UniqueFd.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::analytics::testing {

/// The track probe (TrackProbe.cpp) running as a process of its own, with its standard output read
/// here.
class ProbeProcess {
public:
    /// Starts the probe with these arguments; throws std::runtime_error when it cannot start.
    explicit ProbeProcess(const std::vector<std::string>& arguments);
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    /// The next line the probe writes, without its end; empty once its output ends.
    std::string readLine();
    /// Waits for the probe to end; its wait status.
    int wait();
    /// Kills the probe with SIGKILL and waits for it; its wait status.
    int kill();

private:
    posix::UniqueFd output_;
    /// Killed, if it still runs, before its output closes.
    std::optional<posix::Subprocess> process_;
};

} // namespace platform::analytics::testing
