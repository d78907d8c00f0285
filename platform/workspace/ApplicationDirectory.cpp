#include "platform/workspace/ApplicationDirectory.h"

#include "platform/workspace/DesktopEntry.h"

#include <algorithm>
#include <system_error>

namespace platform::workspace {

namespace {

std::string idOfRelativePath(const std::filesystem::path& relative)
{
    std::string id = relative.generic_string();
    std::ranges::replace(id, '/', '-');
    return id;
}

bool isEntryFile(const std::filesystem::path& path)
{
    std::error_code error;
    return path.extension() == ".desktop" && std::filesystem::is_regular_file(path, error);
}

} // namespace

std::optional<std::filesystem::path> ApplicationDirectory::firstEntry(const std::string& desktopId) const
{
    if (!desktopId.ends_with(".desktop") || desktopId.find('/') != std::string::npos)
        return std::nullopt;
    for (const auto& folder : directories_.applicationFolders()) {
        if (isEntryFile(folder / desktopId))
            return folder / desktopId;
        // Entries in vendor subfolders: walk them, since a '-' in the ID may or may not be a '/'.
        std::error_code error;
        std::filesystem::recursive_directory_iterator walk(folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
            const auto& path = walk->path();
            if (path.parent_path() != folder && isEntryFile(path)
                && idOfRelativePath(path.lexically_relative(folder)) == desktopId)
                return path;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> ApplicationDirectory::installedApplication(const std::string& desktopId) const
{
    const auto file = firstEntry(desktopId);
    if (!file)
        return std::nullopt;
    const auto entry = DesktopEntry::load(*file);
    if (!entry || !entry->isApplication())
        return std::nullopt;
    return file;
}

std::string ApplicationDirectory::desktopId(const std::filesystem::path& entryFile) const
{
    const auto file = entryFile.lexically_normal();
    for (const auto& folder : directories_.applicationFolders()) {
        const auto relative = file.lexically_relative(folder.lexically_normal());
        if (!relative.empty() && *relative.begin() != "..")
            return idOfRelativePath(relative);
    }
    return file.filename().string();
}

} // namespace platform::workspace
