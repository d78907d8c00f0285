/*
 * Builds a throwaway platform root laid out as after blessing: the build's anchors are trusted,
 * the daemon is copied into the privileged-helper folder, QV_PLATFORM_ROOT points at the folder,
 * and systemd-socket-activate listens on the daemon's socket so the daemon starts only when a
 * client connects. The destructor stops that process and clears the variable. Because the variable
 * is process-wide, a second live root would replace it. socket(), daemonLog() and libraryFiles()
 * let tests find the connection point, read the daemon's output and list what it wrote.
 */
#include "DaemonTestRoot.h"

#include "TestPaths.h"

#include "platform/testsupport/ListeningSocket.h"
#include "platform/testsupport/SanitizerSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qvdaemon::testing {

namespace fs = std::filesystem;

namespace {
constexpr const char* label = "com.quorvel.QVInstallerApp.qvinstallerd";
}

DaemonTestRoot::DaemonTestRoot()
{
    // The folder stands for "/": root's, writable by no one else, as the client checks.
    ::chmod(path().c_str(), 0755);
    fs::create_directories(folder_ / "Library/Security");
    fs::copy_file(buildFolder() / "codesign/QVTrustedAnchors.pem", folder_ / "Library/Security/QVTrustedAnchors.pem");
    fs::create_directories(folder_ / "Library/PrivilegedHelperTools");
    const fs::path helper = folder_ / "Library/PrivilegedHelperTools" / label;
    // The service runs this copy from the privileged-helper folder, not the build output.
    fs::copy_file(daemonExecutable(), helper);
    fs::create_directories(folder_ / "run");
    ::chmod((folder_ / "run").c_str(), 0755);
    ::setenv("QV_PLATFORM_ROOT", path().c_str(), 1);

    // The service manager hands the daemon only the variables it is told to.
    std::vector<std::string> command{"/usr/bin/systemd-socket-activate", "--listen=" + socket().string(),
                                     "--setenv=QV_PLATFORM_ROOT"};
    // Each sanitizer setting is forwarded explicitly, since otherwise the activated daemon would
    // not receive it.
    for (const std::string& setting : platform::testing::sanitizerSettings())
        command.push_back("--setenv=" + setting);
    command.push_back(helper.string());
    // The process's output goes to daemonLog(), which daemonLogText() reads back.
    service_ = platform::testing::startListening(command, socket(), ChildProcess::Options{daemonLog()});
}

DaemonTestRoot::~DaemonTestRoot()
{
    // Ends the socket-activation process, which by then may have become the daemon.
    service_->terminate();
    ::unsetenv("QV_PLATFORM_ROOT");
}

fs::path DaemonTestRoot::socket() const
{
    // For example <root>/run/com.quorvel.QVInstallerApp.qvinstallerd.sock, inside the run folder
    // created with mode 0755.
    return folder_ / "run" / (std::string(label) + ".sock");
}

std::string DaemonTestRoot::daemonLogText() const
{
    std::ifstream in(daemonLog());
    // Reads the whole log; a log that does not exist yet reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> DaemonTestRoot::libraryFiles() const
{
    std::vector<std::string> files;
    // recursive_directory_iterator throws on a missing folder, so having no folder yet returns an
    // empty list.
    if (!fs::exists(folder_ / "Library/Application Support"))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "Library/Application Support"))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), path()).string());
    // Directory iteration order is unspecified, so sorting makes comparisons stable.
    std::sort(files.begin(), files.end());
    return files;
}

std::unique_ptr<ChildProcess> DaemonTestRoot::client(const std::string& program)
{
    return std::make_unique<ChildProcess>(std::vector<std::string>{testProgram(program).string()});
}

} // namespace qvdaemon::testing
