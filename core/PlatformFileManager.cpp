/*
 * Routes each file operation either through a `TrustedFolderTree` or straight to the platform's
 * default manager. Paths inside the machine's Application Support folders go to the tree; all
 * others go to the manager. The routing test reads a per-thread cache of those folders and the
 * tree, and that cache is rebuilt only when the platform root changes.
 */
#include "core/PlatformFileManager.h"

#include "platform/foundation/PlatformRoot.h"

namespace core {

namespace {

platform::FileManager& files()
{
    return platform::FileManager::defaultManager();
}

// For example, attributes carrying posixPermissions 0600 give 0600. No attributes, or attributes
// without permissions, give the fallback, such as 0755.
mode_t modeOr(const std::optional<platform::FileAttributes>& attributes, mode_t fallback)
{
    return attributes && attributes->posixPermissions ? *attributes->posixPermissions : fallback;
}

/// The machine's Application Support folders and the tree from the platform root that holds them,
/// made again only when the platform root moves (tests move it; a program does not).
struct MachineFolders {
    std::string root;
    std::vector<std::filesystem::path> folders;
    std::optional<TrustedFolderTree> tree;
};

const MachineFolders& machineFolders()
{
    // Each thread keeps its own cache. It is filled on first use, when there is no tree yet, and
    // refilled whenever the root's native string differs from the cached one.
    thread_local MachineFolders current;
    const std::filesystem::path root = platform::platformRoot();
    if (!current.tree || root.native() != current.root) {
        // Folders from both the local and the system domains are collected, so a path under either
        // one is routed to the tree.
        current.folders = files().urls(platform::SearchPathDirectory::applicationSupport,
                                       platform::localDomainMask | platform::systemDomainMask);
        current.tree.emplace(root);
        current.root = root.native();
    }
    return current;
}

} // namespace

const TrustedFolderTree* PlatformFileManager::machineTree(const std::filesystem::path& path)
{
    const MachineFolders& machine = machineFolders();
    // All the machine folders share the one tree, so the first folder that contains the path
    // decides the outcome. A path outside every folder gets null.
    for (const auto& folder : machine.folders)
        if (TrustedFolderTree::isWithin(path, folder))
            return &*machine.tree;
    return nullptr;
}

void PlatformFileManager::copyItem(const std::filesystem::path& at, const std::filesystem::path& to)
{
    // Copies are never routed through the tree, even when either path lies in a machine folder.
    files().copyItem(at, to);
}

void PlatformFileManager::removeItem(const std::filesystem::path& at)
{
    if (const auto* tree = machineTree(at))
        tree->removeItem(at);
    else
        files().removeItem(at);
}

void PlatformFileManager::createDirectory(const std::filesystem::path& at, bool withIntermediateDirectories,
                                          const std::optional<platform::FileAttributes>& attributes)
{
    if (const auto* tree = machineTree(at))
        tree->createDirectory(at, withIntermediateDirectories, modeOr(attributes, machineFolderMode));
    else
        files().createDirectory(at, withIntermediateDirectories, attributes);
}

bool PlatformFileManager::fileExists(const std::string& atPath)
{
    if (const auto* tree = machineTree(atPath))
        return tree->fileExists(atPath);
    return files().fileExists(atPath);
}

bool PlatformFileManager::createFile(const std::string& atPath, const std::optional<std::vector<std::uint8_t>>& contents,
                                     const std::optional<platform::FileAttributes>& attributes)
{
    // On the tree path, absent contents become an empty file, and the mode defaults to 0644 unless
    // attributes give permissions.
    if (const auto* tree = machineTree(atPath))
        return tree->createFile(atPath, contents.value_or(std::vector<std::uint8_t>{}), modeOr(attributes, machineFileMode));
    return files().createFile(atPath, contents, attributes);
}

} // namespace core
