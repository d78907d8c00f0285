/*
 * Reads whole /proc files of a pinned peer, turning a failed open or read into a code-signing
 * failure that names the file and the errno text.
 */
#include "platform/xpc/ProcFiles.h"

#include "platform/xpc/ConnectionErrors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::xpc {

namespace {

platform::Error unreadable(const char* name)
{
    return codeSigningRequirementFailure(std::string("the peer's ") + name + " cannot be read: " + std::strerror(errno));
}

} // namespace

std::optional<std::string> readProcFile(int fd, ProcFileMaking making)
{
    std::string text;
    char chunk[16 * 1024];
    ssize_t count;
    // pread at the length read so far takes each piece in order without a shared offset; a read of
    // zero ends the file.
    while ((count = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(text.size()))) > 0) {
        text.append(chunk, static_cast<std::size_t>(count));
        // For one-piece files, a short read (say 900 bytes into the 16 KiB chunk) is the whole
        // file, which saves the final read that would answer zero.
        if (making == ProcFileMaking::onePiece && static_cast<std::size_t>(count) < sizeof chunk)
            return text;
    }
    if (count < 0)
        return std::nullopt;
    return text;
}

posix::UniqueFd openPeerProcFile(const PinnedProcess& process, const char* name)
{
    posix::UniqueFd fd(::openat(process.procFolder(), name, O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        throw unreadable(name);
    return fd;
}

std::string readPeerProcFile(const PinnedProcess& process, const char* name)
{
    const posix::UniqueFd fd = openPeerProcFile(process, name);
    return readPeerProcFile(fd.get(), name, ProcFileMaking::inParts);
}

std::string readPeerProcFile(int fd, const char* name, ProcFileMaking making)
{
    auto text = readProcFile(fd, making);
    if (!text)
        throw unreadable(name);
    return std::move(*text);
}

} // namespace platform::xpc
