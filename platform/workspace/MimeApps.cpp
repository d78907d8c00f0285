/*
 * Finds the default application of a MIME type from the mimeapps.list files and from the types
 * that installed entries declare. `listFiles` puts the existing list files in precedence order.
 * `defaultApplication` loads those lists once and then reads them in two passes. The first pass
 * reads only `Default Applications`. The second pass walks the lists again: it gathers removals,
 * tries added associations and slots in each `applications` folder's declared entries at that
 * folder's place. `ApplicationDirectory` turns IDs into installed entry files and into the folder
 * index of their entry. Removals gathered earlier constrain later candidates, so the walk must
 * keep precedence order.
 */
#include "platform/workspace/MimeApps.h"

#include "platform/workspace/ApplicationDirectory.h"
#include "platform/workspace/KeyFile.h"

#include <algorithm>
#include <system_error>

namespace platform::workspace {

namespace {

// Keeps each list file with its parsed contents, so that both passes read the same text and each
// file is loaded only once.
struct LoadedList {
    MimeApps::ListFile file;
    KeyFile contents;
};

// An ID that a list removes, with the index of the first applications folder from which the
// removal holds; a config-folder list gives 0 and so covers every folder.
struct Removal {
    std::string desktopId;
    /// The first `applications` folder whose entries it applies to.
    std::size_t firstFolder;
};

// True when a removal names the ID and starts at or before the entry's folder: a removal from the
// list of folder 1 hides the ID's entry in folder 2, but not its entry in folder 0.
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
        std::optional<std::size_t> applicationFolder;
    };
    // Config folders carry no index, while application folders carry theirs, so that the
    // association pass knows which entries a list may add or remove.
    std::vector<Folder> folders{{directories_.configHome(), std::nullopt}};
    for (const auto& folder : directories_.configDirs())
        folders.push_back({folder, std::nullopt});
    const auto applications = directories_.applicationFolders();
    for (std::size_t index = 0; index < applications.size(); ++index)
        folders.push_back({applications[index], index});

    std::vector<ListFile> files;
    for (const auto& folder : folders) {
        std::vector<ListFile> candidates;
        // The desktop-specific candidates are pushed before the plain file, so within one folder
        // they take precedence, in the order of `XDG_CURRENT_DESKTOP`.
        for (const auto& desktop : directories_.currentDesktops())
            candidates.push_back({folder.path / (desktop + "-mimeapps.list"), true, folder.applicationFolder});
        candidates.push_back({folder.path / "mimeapps.list", false, folder.applicationFolder});
        for (auto& candidate : candidates) {
            // The error_code overload makes a missing or unreadable path count as no file instead
            // of throwing.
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
    // A list that cannot be read or parsed is dropped, and then gives neither defaults nor
    // removals.
    for (auto& file : listFiles())
        if (auto contents = KeyFile::load(file.path))
            lists.push_back({std::move(file), std::move(*contents)});

    const ApplicationDirectory applications(directories_);
    // The first pass tries lists in precedence order and IDs in their written order; an ID that is
    // not installed is passed over for the next. Desktop-specific lists take part here.
    for (const auto& list : lists)
        for (const auto& id : list.contents.stringList("Default Applications", mimeType))
            if (auto installed = applications.installedApplication(id))
                return installed;

    std::vector<Removal> removals;
    // The first ID, in the order `idsSupporting` gives, whose winning entry lies in exactly this
    // folder and is not removed there. An ID whose entry sits in an earlier folder is skipped
    // here, because that folder's own turn has already weighed it.
    const auto declaredIn = [&](std::size_t folder) -> std::optional<std::filesystem::path> {
        for (const auto& id : applications.idsSupporting(folder, mimeType)) {
            // An entry of this ID in a folder of higher precedence speaks for itself there.
            const auto location = applications.locate(id);
            if (location && location->folder == folder && !isRemoved(removals, id, folder))
                return location->file;
        }
        return std::nullopt;
    };
    // The entries of each `applications` folder come right after that folder's own lists.
    std::size_t nextDeclaring = 0;
    for (const auto& list : lists) {
        // A config-folder list counts as starting at folder 0, so its additions and removals reach
        // every entry.
        const std::size_t firstFolder = list.file.applicationFolder.value_or(0);
        // Before the lists of folder k are read, the declared entries of folders 0 to k-1 are
        // checked, while config lists leave the index alone. Folder k's own declared entries thus
        // come after its lists.
        for (; list.file.applicationFolder && nextDeclaring < firstFolder; ++nextDeclaring)
            if (auto declared = declaredIn(nextDeclaring))
                return declared;
        // A desktop-specific list gives defaults only, so it adds and removes nothing.
        if (list.file.desktopSpecific)
            continue;
        for (const auto& id : list.contents.stringList("Added Associations", mimeType)) {
            const auto location = applications.locate(id);
            // An addition counts only for an entry in the list's folder or a later one; the test
            // for removals goes by the entry's folder.
            if (location && location->folder >= firstFolder && !isRemoved(removals, id, location->folder))
                return location->file;
        }
        // The removals are recorded after this list's additions were tried, and they constrain
        // what is checked from here on.
        for (auto& id : list.contents.stringList("Removed Associations", mimeType))
            removals.push_back({std::move(id), firstFolder});
    }
    // Checks the folders after the last list, among them the folder of the last data-folder list.
    for (; nextDeclaring < applications.folders().size(); ++nextDeclaring)
        if (auto declared = declaredIn(nextDeclaring))
            return declared;
    return std::nullopt;
}

} // namespace platform::workspace
