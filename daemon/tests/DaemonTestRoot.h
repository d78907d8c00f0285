#pragma once

#include "platform/testsupport/ChildProcess.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qvdaemon::testing {

using platform::testing::ChildProcess;

/// A temporary platform root as blessing leaves it: the build's anchors trusted, the daemon copied to
/// its privileged-helper location, and the service manager (systemd-socket-activate) listening on its
/// socket, ready to start the daemon on the first connection. Needs root.
class DaemonTestRoot {
public:
    DaemonTestRoot();
    ~DaemonTestRoot();

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return folder_ / relative; }
    std::filesystem::path socket() const;
    std::filesystem::path daemonLog() const { return folder_ / "daemon.log"; }
    std::string daemonLogText() const;
    /// Every file under the machine's Application Support folder, relative to the root, sorted.
    std::vector<std::string> libraryFiles() const;

    /// The socket-activation process, which becomes the daemon.
    ChildProcess& service() { return *service_; }

    /// A client program of the tests, connected to nothing until its first request.
    static std::unique_ptr<ChildProcess> client(const std::string& program);

private:
    platform::testing::TemporaryFolder folder_;
    std::unique_ptr<ChildProcess> service_;
};

} // namespace qvdaemon::testing
