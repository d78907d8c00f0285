/*
 * Finds desktop entry files across an ordered list of applications folders and turns entry paths
 * into desktop IDs. entriesIn walks one folder and gives each .desktop file its ID. filesWithId
 * gathers the candidates for one ID across the folders in order, and locate loads them through
 * DesktopEntry. idsSupporting merges a folder's mimeinfo.cache with its entries. Folders are named
 * by their index in folders_, which is also their precedence.
 */
#include "platform/workspace/ApplicationDirectory.h"

#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/KeyFile.h"

#include <algorithm>
#include <system_error>

namespace platform::workspace {

namespace {

std::string idOfRelativePath(const std::filesystem::path& relative)
{
    // generic_string always uses '/', so `kde/app.desktop` becomes `kde-app.desktop`.
    std::string id = relative.generic_string();
    std::ranges::replace(id, '/', '-');
    return id;
}

bool isEntryFile(const std::filesystem::path& path)
{
    // An error from the file check, such as a broken link or a denied permission, makes the path
    // count as no entry.
    std::error_code error;
    return path.extension() == ".desktop" && std::filesystem::is_regular_file(path, error);
}

} // namespace

std::vector<ApplicationDirectory::Listing> ApplicationDirectory::entriesIn(std::size_t folder) const
{
    std::vector<Listing> entries;
    const auto& root = folders_.at(folder);
    std::error_code error;
    // A missing root sets error at once and yields no entries, subfolders it may not read are
    // skipped, and any other error stops the walk with what it found so far.
    std::filesystem::recursive_directory_iterator walk(root, std::filesystem::directory_options::skip_permission_denied, error);
    for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error))
        if (isEntryFile(walk->path()))
            entries.push_back({idOfRelativePath(walk->path().lexically_relative(root)), walk->path()});
    // The same ID twice in one folder (`a-b.desktop` and `a/b.desktop`): the top-level file first.
    std::ranges::stable_sort(entries, [](const Listing& a, const Listing& b) {
        // Ties on ID are ordered by parent path: the root is a prefix of `root/a`, so
        // `root/a-b.desktop` sorts before `root/a/b.desktop`.
        return a.desktopId != b.desktopId ? a.desktopId < b.desktopId : a.file.parent_path() < b.file.parent_path();
    });
    return entries;
}

std::vector<std::string> ApplicationDirectory::idsSupporting(std::size_t folder, const std::string& mimeType) const
{
    std::vector<std::string> ids;
    // update-desktop-database's index of the folder; entries added since it ran count all the same.
    if (const auto cache = KeyFile::load(folders_.at(folder) / "mimeinfo.cache"))
        ids = cache->stringList("MIME Cache", mimeType);
    for (const auto& listing : entriesIn(folder)) {
        // IDs already taken from the cache are not added a second time.
        if (std::ranges::find(ids, listing.desktopId) != ids.end())
            continue;
        if (const auto entry = DesktopEntry::load(listing.file); entry && entry->supports(mimeType))
            ids.push_back(listing.desktopId);
    }
    return ids;
}

std::vector<ApplicationDirectory::Location> ApplicationDirectory::filesWithId(const std::string& desktopId) const
{
    std::vector<Location> files;
    // A desktop ID is a file name and never a path, so `foo` or `a/b.desktop` finds nothing.
    if (!desktopId.ends_with(".desktop") || desktopId.find('/') != std::string::npos)
        return files;
    for (std::size_t folder = 0; folder < folders_.size(); ++folder) {
        if (isEntryFile(folders_[folder] / desktopId))
            files.push_back({folders_[folder] / desktopId, folder});
        // Entries in vendor subfolders: a '-' in the ID may or may not be a '/'.
        if (desktopId.find('-') == std::string::npos)
            continue;
        for (const auto& entry : entriesIn(folder))
            if (entry.desktopId == desktopId && entry.file.parent_path() != folders_[folder])
                files.push_back({entry.file, folder});
    }
    return files;
}

std::optional<ApplicationDirectory::Location> ApplicationDirectory::locate(const std::string& desktopId) const
{
    for (const auto& location : filesWithId(desktopId)) {
        const auto entry = DesktopEntry::load(location.file);
        if (!entry || !entry->isApplication())
            return std::nullopt;
        if (entry->programsExist())
            return location;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> ApplicationDirectory::installedApplication(const std::string& desktopId) const
{
    if (auto location = locate(desktopId))
        return std::move(location->file);
    return std::nullopt;
}

std::string ApplicationDirectory::desktopId(const std::filesystem::path& entryFile) const
{
    const auto file = entryFile.lexically_normal();
    for (const auto& folder : folders_) {
        // A file inside the folder gives a relative path that does not start with `..`. For
        // example, `/usr/share/applications/kde/a.desktop` against `/usr/share/applications` gives
        // `kde/a.desktop` and the ID `kde-a.desktop`. The first folder that matches wins.
        const auto relative = file.lexically_relative(folder.lexically_normal());
        if (!relative.empty() && *relative.begin() != "..")
            return idOfRelativePath(relative);
    }
    return file.filename().string();
}

} // namespace platform::workspace
