/*
 * Builds a refusal as a POSIX error with the given errno, and keeps the folder and reason for the
 * caller.
 */
#include "platform/filesystem/FolderRefusal.h"

#include <utility>

namespace platform::filesystem {

// The base error carries only the errno, so the folder and reason are kept apart.
FolderRefusal::FolderRefusal(std::filesystem::path folder, Reason reason, int errnoValue)
    : platform::Error(platform::Error::posix(errnoValue)), folder_(std::move(folder)), reason_(reason)
{
}

} // namespace platform::filesystem
