/*
 * Owns one file descriptor. open makes a read-only, close-on-exec descriptor and throws
 * unreadableFile on failure. The destructor closes the descriptor unless a move has left it at -1.
 */
#include "platform/codesign/UniqueFd.h"

#include "platform/codesign/CodeSigningError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::codesign {

UniqueFd UniqueFd::open(const std::filesystem::path& file)
{
    int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw CodeSigningError(CodeSigningFailure::unreadableFile,
                               "cannot open " + file.string() + ": " + std::strerror(errno));
    return UniqueFd(descriptor);
}

UniqueFd::~UniqueFd()
{
    if (fileDescriptor_ >= 0)
        ::close(fileDescriptor_);
}

} // namespace platform::codesign
