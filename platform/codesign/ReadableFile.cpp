/*
 * Opens a path read-only and wraps the descriptor in a UniqueFd. An open failure becomes
 * unreadableFile, with the path and errno's text in the message.
 */
#include "platform/codesign/ReadableFile.h"

#include "platform/codesign/CodeSigningError.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace platform::codesign {

posix::UniqueFd openReadable(const std::filesystem::path& file)
{
    posix::UniqueFd descriptor = posix::UniqueFd::open(file, O_RDONLY);
    if (!descriptor.valid())
        throw CodeSigningError(CodeSigningFailure::unreadableFile,
                               "cannot open " + file.string() + ": " + std::strerror(errno));
    return descriptor;
}

} // namespace platform::codesign
