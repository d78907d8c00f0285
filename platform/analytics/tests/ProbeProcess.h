#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::analytics::testing {

/// The track probe (TrackProbe.cpp) running as a process of its own, with its standard output read
/// here.
class ProbeProcess {
public:
    /// Starts the probe with these arguments; throws std::runtime_error when it cannot start.
    explicit ProbeProcess(const std::vector<std::string>& arguments);
    /// Kills the probe if it still runs.
    ~ProbeProcess();
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    /// The next line the probe writes, without its end; empty once its output ends.
    std::string readLine();
    /// Waits for the probe to end; its wait status.
    int wait();
    /// Kills the probe with SIGKILL and waits for it; its wait status.
    int kill();

private:
    pid_t process_ = 0;
    int output_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

} // namespace platform::analytics::testing
