#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::servicemanagement {

/// Starts a freshly blessed job in place of a running older instance.
class JobStarter {
public:
    /// Where systemd manages the machine (and the platform root is `/`): reloads it, stops the running
    /// service, then enables and starts the job's socket. Elsewhere (containers, CI): stops the older
    /// instance of the program, starts the program detached on its own sockets and waits until they
    /// accept connections. Throws `serviceUnavailable`.
    static void start(const std::string& label, const std::filesystem::path& program,
                      const std::vector<std::filesystem::path>& sockets, const std::filesystem::path& platformRoot);

    /// Ends every root process running the program (or an older file replaced at its path) and waits
    /// for them to go.
    static void stopOlderInstances(const std::filesystem::path& program);
};

} // namespace platform::servicemanagement
