#include "platform/servicemanagement/TrustedFolder.h"

#include "platform/servicemanagement/ServiceManagementError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace platform::servicemanagement {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& folder, const std::string& why)
{
    throw serviceManagementError(SMErrorCode::internalFailure, "Will not write under " + folder.string() + ": " + why);
}

void checkFolder(const std::filesystem::path& folder)
{
    struct stat link {};
    struct stat target {};
    if (::lstat(folder.c_str(), &link) != 0 || ::stat(folder.c_str(), &target) != 0)
        refuse(folder, std::strerror(errno));
    if (S_ISLNK(link.st_mode) && link.st_uid != 0)
        refuse(folder, "a link of another user");
    if (!S_ISDIR(target.st_mode))
        refuse(folder, "not a folder");
    if (target.st_uid != 0)
        refuse(folder, "not root's");
    if ((target.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (target.st_mode & S_ISVTX) == 0)
        refuse(folder, "writable by others");
}

} // namespace

void ensureTrustedFolder(const std::filesystem::path& folder)
{
    const auto absolute = folder.lexically_normal();
    if (!absolute.is_absolute())
        refuse(folder, "not an absolute path");
    std::filesystem::path current = absolute.root_path();
    checkFolder(current);
    for (const auto& part : absolute.relative_path()) {
        if (part.empty())
            continue;
        current /= part;
        if (::mkdir(current.c_str(), 0755) == 0) {
            // Whatever the umask: other users' clients must reach what root puts here.
            if (::chmod(current.c_str(), 0755) != 0)
                refuse(current, std::strerror(errno));
        } else if (errno != EEXIST) {
            refuse(current, std::strerror(errno));
        }
        checkFolder(current);
    }
}

} // namespace platform::servicemanagement
