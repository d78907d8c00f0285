/*
 * Opens a folder only after the serviceFolderTrust walk has accepted every folder on the way to
 * it. A FolderRefusal from the walker becomes an internalFailure whose message names the refused
 * folder and the reason. ensureTrustedFolder creates missing folders with mode 0755, and
 * trustedFolder creates none.
 */
#include "platform/servicemanagement/TrustedFolder.h"

#include "platform/filesystem/TrustedFolderWalker.h"
#include "platform/servicemanagement/ServiceManagementError.h"

#include <cstring>
#include <optional>

namespace platform::servicemanagement {

namespace {

using platform::filesystem::FolderRefusal;

[[noreturn]] void refuse(const std::filesystem::path& folder, const std::string& why)
{
    throw serviceManagementError(SMErrorCode::internalFailure, "Will not write under " + folder.string() + ": " + why);
}

std::string refusedBecause(const FolderRefusal& refusal)
{
    // Each known reason gets a short phrase. Any other refusal reports the system error text of
    // its code.
    switch (refusal.reason()) {
    case FolderRefusal::Reason::anotherUsersFolder:
        return "not root's";
    case FolderRefusal::Reason::openToOthers:
        return "writable by others";
    case FolderRefusal::Reason::anotherUsersLink:
        return "a link of another user";
    case FolderRefusal::Reason::notAFolder:
        return "not a folder";
    default:
        return std::strerror(static_cast<int>(refusal.code()));
    }
}

std::shared_ptr<const platform::filesystem::VerifiedFolder> reach(const std::filesystem::path& folder, std::optional<mode_t> createMissing)
{
    // A relative path is refused before any walk, and the message shows the path as it was given.
    if (!folder.lexically_normal().is_absolute())
        refuse(folder, "not an absolute path");
    try {
        return platform::filesystem::TrustedFolderWalker(platform::filesystem::serviceFolderTrust).reach(folder, createMissing);
    } catch (const FolderRefusal& refusal) {
        // The message names the folder the walk refused, which may be an ancestor of the folder
        // asked for. refuse never returns.
        refuse(refusal.folder(), refusedBecause(refusal));
    }
}

} // namespace

std::shared_ptr<const platform::filesystem::VerifiedFolder> ensureTrustedFolder(const std::filesystem::path& folder)
{
    // Whatever the umask: other users' clients must reach what root puts here.
    return reach(folder, 0755);
}

std::shared_ptr<const platform::filesystem::VerifiedFolder> trustedFolder(const std::filesystem::path& folder)
{
    return reach(folder, std::nullopt);
}

} // namespace platform::servicemanagement
