#include "platform/workspace/MimeApps.h"

#include "platform/workspace/ApplicationDirectory.h"
#include "platform/workspace/KeyFile.h"

#include <set>
#include <system_error>

namespace platform::workspace {

std::vector<std::filesystem::path> MimeApps::listFiles() const
{
    std::vector<std::filesystem::path> folders{directories_.configHome()};
    folders.insert(folders.end(), directories_.configDirs().begin(), directories_.configDirs().end());
    const auto applications = directories_.applicationFolders();
    folders.insert(folders.end(), applications.begin(), applications.end());

    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders) {
        std::vector<std::string> names;
        for (const auto& desktop : directories_.currentDesktops())
            names.push_back(desktop + "-mimeapps.list");
        names.emplace_back("mimeapps.list");
        for (const auto& name : names) {
            std::error_code error;
            if (std::filesystem::is_regular_file(folder / name, error))
                files.push_back(folder / name);
        }
    }
    return files;
}

std::optional<std::filesystem::path> MimeApps::defaultApplication(const std::string& mimeType) const
{
    std::vector<KeyFile> lists;
    for (const auto& file : listFiles())
        if (auto list = KeyFile::load(file))
            lists.push_back(std::move(*list));

    const ApplicationDirectory applications(directories_);
    for (const auto& list : lists)
        for (const auto& id : list.stringList("Default Applications", mimeType))
            if (auto installed = applications.installedApplication(id))
                return installed;

    std::set<std::string> removed;
    for (const auto& list : lists) {
        for (const auto& id : list.stringList("Removed Associations", mimeType))
            removed.insert(id);
        for (const auto& id : list.stringList("Added Associations", mimeType))
            if (!removed.contains(id))
                if (auto installed = applications.installedApplication(id))
                    return installed;
    }
    return std::nullopt;
}

} // namespace platform::workspace
