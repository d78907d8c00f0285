/*
 * Opens queue files only as regular files with mode 0600. It builds whole-file read, newline count
 * and atomic replace on top of that. The constructor keeps the descriptor only after every check
 * passes, so `isOpen` is the one test callers need. Each static helper opens its own PrivateFile,
 * which closes when the helper returns.
 */
#include "platform/analytics/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace platform::analytics {
namespace {

constexpr mode_t privateMode = 0600;

// Loops because write may take fewer bytes than offered. EINTR retries, and a zero-byte write
// returns false so the loop cannot spin.
bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

/// Calls `use` with each piece of the file until it ends; false on a read error.
template <typename Use>
bool readPieces(int descriptor, Use use)
{
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        // The piece points into the buffer and lasts only until the next read.
        use(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    }
}

} // namespace

PrivateFile::PrivateFile(const std::filesystem::path& path, int flags)
{
    // Non-blocking only so that a FIFO cannot hold the open; nothing but a regular file is kept.
    posix::UniqueFd descriptor = posix::UniqueFd::open(path, flags | O_NOFOLLOW | O_NONBLOCK, privateMode);
    if (!descriptor.valid())
        return;
    struct stat status {};
    // A directory, FIFO or device is closed as `descriptor` goes out of scope, and errno reports
    // EINVAL.
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return;
    }
    // The umask narrows a new file's mode, and an earlier version may have left it wider.
    if ((status.st_mode & 07777) != privateMode)
        ::fchmod(descriptor.get(), privateMode);
    descriptor_ = std::move(descriptor);
}

std::optional<std::string> PrivateFile::read(const std::filesystem::path& path)
{
    const PrivateFile file(path, O_RDONLY);
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.descriptor(), &status) != 0)
        return std::nullopt;
    std::string contents;
    // Reserving st_size saves reallocation; a file that grows meanwhile is still read to its end.
    contents.reserve(static_cast<std::size_t>(status.st_size));
    if (!readPieces(file.descriptor(), [&](std::string_view piece) { contents.append(piece); }))
        return std::nullopt;
    return contents;
}

std::optional<std::size_t> PrivateFile::countLines(const std::filesystem::path& path)
{
    const PrivateFile file(path, O_RDONLY);
    std::size_t lines = 0;
    if (!file.isOpen() ||
        !readPieces(file.descriptor(), [&](std::string_view piece) { lines += std::ranges::count(piece, '\n'); }))
        return std::nullopt;
    return lines;
}

bool PrivateFile::replace(const std::filesystem::path& path, std::string_view contents)
{
    // For example, "queue/batch" becomes "queue/batch.tmp" in the same folder, so the rename stays
    // on one file system.
    const auto temporary = std::filesystem::path(path).concat(".tmp");
    bool written = false;
    {
        // The inner scope closes the temporary before it is renamed.
        const PrivateFile file(temporary, O_WRONLY | O_CREAT | O_TRUNC);
        written = file.isOpen() && writeAll(file.descriptor(), contents);
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    // Saved because unlink can change errno; callers see the error that made the replace fail.
    const int failure = errno;
    ::unlink(temporary.c_str());
    errno = failure;
    return false;
}

} // namespace platform::analytics
