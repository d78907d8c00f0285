/*
 * Reads the XDG base folders and current desktops from the environment once, when
 * `fromEnvironment` builds the object. A home folder that is unset, empty or relative falls back
 * to a path under `HOME`. A folder list falls back to its defaults when no absolute entry is left
 * in it. `applicationFolders` derives the entry folders in precedence order from these values.
 */
#include "platform/workspace/XdgDirectories.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace platform::workspace {

namespace {

std::string environment(const char* name)
{
    // An unset variable reads as an empty string.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    // Empty parts are dropped: "a::b:" gives {"a", "b"}.
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// Relative entries are invalid in the XDG variables and are ignored.
std::filesystem::path homeFolder(const char* variable, const std::filesystem::path& fallbackUnderHome)
{
    const std::filesystem::path value = environment(variable);
    // With XDG_DATA_HOME="share" this is relative, so the answer becomes "$HOME/.local/share".
    if (value.is_absolute())
        return value;
    return std::filesystem::path(environment("HOME")) / fallbackUnderHome;
}

std::vector<std::filesystem::path> folderList(const char* variable, const std::vector<std::filesystem::path>& fallback)
{
    std::vector<std::filesystem::path> folders;
    for (const auto& part : split(environment(variable), ':'))
        if (std::filesystem::path(part).is_absolute())
            folders.emplace_back(part);
    // The default list is used only when no absolute entry is left, so "rel:/opt/share" gives
    // {"/opt/share"}.
    return folders.empty() ? fallback : folders;
}

} // namespace

XdgDirectories XdgDirectories::fromEnvironment()
{
    XdgDirectories directories;
    directories.dataHome_ = homeFolder("XDG_DATA_HOME", ".local/share");
    directories.dataDirs_ = folderList("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
    directories.configHome_ = homeFolder("XDG_CONFIG_HOME", ".config");
    directories.configDirs_ = folderList("XDG_CONFIG_DIRS", {"/etc/xdg"});
    for (auto desktop : split(environment("XDG_CURRENT_DESKTOP"), ':')) {
        // The cast to unsigned char keeps `tolower` defined for bytes above 127. The lower-casing
        // makes "GNOME" match a file named "gnome-mimeapps.list".
        std::ranges::transform(desktop, desktop.begin(), [](unsigned char c) { return std::tolower(c); });
        directories.currentDesktops_.push_back(desktop);
    }
    return directories;
}

std::vector<std::filesystem::path> XdgDirectories::applicationFolders() const
{
    // The data home comes first, so it gets index 0, the highest precedence among application
    // folders.
    std::vector<std::filesystem::path> folders{dataHome_ / "applications"};
    for (const auto& folder : dataDirs_)
        folders.push_back(folder / "applications");
    return folders;
}

} // namespace platform::workspace
