/*
 * Closes the descriptor that a proved folder holds open when that folder is destroyed.
 */
#include "platform/filesystem/VerifiedFolder.h"

#include <unistd.h>

namespace platform::filesystem {

VerifiedFolder::~VerifiedFolder()
{
    ::close(fd_);
}

} // namespace platform::filesystem
