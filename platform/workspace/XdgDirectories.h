#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::workspace {

/// The user's and the system's XDG base folders and the current desktops, read from the environment
/// when made, with the usual defaults for unset or relative values.
class XdgDirectories {
public:
    static XdgDirectories fromEnvironment();

    const std::filesystem::path& dataHome() const { return dataHome_; }
    const std::vector<std::filesystem::path>& dataDirs() const { return dataDirs_; }
    const std::filesystem::path& configHome() const { return configHome_; }
    const std::vector<std::filesystem::path>& configDirs() const { return configDirs_; }
    /// The names in `XDG_CURRENT_DESKTOP`, lower-cased, in their order.
    const std::vector<std::string>& currentDesktops() const { return currentDesktops_; }

    /// `applications` under the data home, then under each data folder.
    std::vector<std::filesystem::path> applicationFolders() const;

private:
    std::filesystem::path dataHome_;
    std::vector<std::filesystem::path> dataDirs_;
    std::filesystem::path configHome_;
    std::vector<std::filesystem::path> configDirs_;
    std::vector<std::string> currentDesktops_;
};

} // namespace platform::workspace
