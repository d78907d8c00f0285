#include "platform/servicemanagement/TrustedFolder.h"

#include "platform/filesystem/TrustedFolderWalker.h"
#include "platform/servicemanagement/ServiceManagementError.h"

#include <cstring>

namespace platform::servicemanagement {

namespace {

using platform::filesystem::FolderRefusal;

[[noreturn]] void refuse(const std::filesystem::path& folder, const std::string& why)
{
    throw serviceManagementError(SMErrorCode::internalFailure, "Will not write under " + folder.string() + ": " + why);
}

std::string refusedBecause(const FolderRefusal& refusal)
{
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

} // namespace

void ensureTrustedFolder(const std::filesystem::path& folder)
{
    if (!folder.lexically_normal().is_absolute())
        refuse(folder, "not an absolute path");
    try {
        // Whatever the umask: other users' clients must reach what root puts here.
        platform::filesystem::TrustedFolderWalker(platform::filesystem::serviceFolderTrust).reach(folder, 0755);
    } catch (const FolderRefusal& refusal) {
        refuse(refusal.folder(), refusedBecause(refusal));
    }
}

} // namespace platform::servicemanagement
