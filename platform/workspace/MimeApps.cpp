#include "platform/workspace/MimeApps.h"

#include "platform/workspace/ApplicationDirectory.h"
#include "platform/workspace/KeyFile.h"

#include <algorithm>
#include <system_error>

namespace platform::workspace {

namespace {

struct LoadedList {
    MimeApps::ListFile file;
    KeyFile contents;
};

struct Removal {
    std::string desktopId;
    std::size_t firstFolder;
};

bool isRemoved(const std::vector<Removal>& removals, const std::string& desktopId, std::size_t folder)
{
    return std::ranges::any_of(removals, [&](const Removal& removal) {
        return removal.desktopId == desktopId && removal.firstFolder <= folder;
    });
}

} // namespace

std::vector<MimeApps::ListFile> MimeApps::listFiles() const
{
    struct Folder {
        std::filesystem::path path;
        std::size_t firstApplicationFolder;
    };
    std::vector<Folder> folders{{directories_.configHome(), 0}};
    for (const auto& folder : directories_.configDirs())
        folders.push_back({folder, 0});
    const auto applications = directories_.applicationFolders();
    for (std::size_t index = 0; index < applications.size(); ++index)
        folders.push_back({applications[index], index});

    std::vector<ListFile> files;
    for (const auto& folder : folders) {
        std::vector<ListFile> candidates;
        for (const auto& desktop : directories_.currentDesktops())
            candidates.push_back({folder.path / (desktop + "-mimeapps.list"), true, folder.firstApplicationFolder});
        candidates.push_back({folder.path / "mimeapps.list", false, folder.firstApplicationFolder});
        for (auto& candidate : candidates) {
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate.path, error))
                files.push_back(std::move(candidate));
        }
    }
    return files;
}

std::optional<std::filesystem::path> MimeApps::defaultApplication(const std::string& mimeType) const
{
    std::vector<LoadedList> lists;
    for (auto& file : listFiles())
        if (auto contents = KeyFile::load(file.path))
            lists.push_back({std::move(file), std::move(*contents)});

    const ApplicationDirectory applications(directories_);
    for (const auto& list : lists)
        for (const auto& id : list.contents.stringList("Default Applications", mimeType))
            if (auto installed = applications.installedApplication(id))
                return installed;

    std::vector<Removal> removals;
    for (const auto& list : lists) {
        if (list.file.desktopSpecific)
            continue;
        for (const auto& id : list.contents.stringList("Added Associations", mimeType)) {
            const auto location = applications.locate(id);
            if (location && location->folder >= list.file.firstFolder && !isRemoved(removals, id, location->folder))
                return location->file;
        }
        for (auto& id : list.contents.stringList("Removed Associations", mimeType))
            removals.push_back({std::move(id), list.file.firstFolder});
    }

    for (std::size_t folder = 0; folder < applications.folders().size(); ++folder) {
        for (const auto& id : applications.idsSupporting(folder, mimeType)) {
            // An entry of this ID in a folder of higher precedence speaks for itself there.
            const auto location = applications.locate(id);
            if (location && location->folder == folder && !isRemoved(removals, id, folder))
                return location->file;
        }
    }
    return std::nullopt;
}

} // namespace platform::workspace
