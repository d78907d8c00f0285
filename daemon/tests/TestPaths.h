#pragma once

#include "platform/testsupport/BuildFolder.h"

#include <filesystem>
#include <string>

namespace qvdaemon::testing {

using platform::testing::buildFolder;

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
