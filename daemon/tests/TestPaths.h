#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qvdaemon::testing {

/// The build folder of the tree, which CTest passes to every test.
inline std::filesystem::path buildFolder()
{
    const char* folder = std::getenv("QV_BUILD_DIR");
    if (folder == nullptr)
        throw std::runtime_error("QV_BUILD_DIR is not set");
    return folder;
}

/// The built daemon on its own, signed.
inline std::filesystem::path daemonExecutable()
{
    return buildFolder() / "daemon/qvinstallerd";
}

/// The daemon as the application bundle carries it.
inline std::filesystem::path bundledDaemonExecutable()
{
    return buildFolder() / "app/QVInstallerApp.app/Contents/Library/LaunchServices/com.quorvel.QVInstallerApp.qvinstallerd";
}

/// A test program of this folder.
inline std::filesystem::path testProgram(const std::string& name)
{
    return buildFolder() / "daemon/tests" / name;
}

} // namespace qvdaemon::testing
