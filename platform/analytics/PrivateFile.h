#pragma once

#include "platform/posix/UniqueFd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::analytics {

/// An open regular file of the queue, readable and writable by its user alone: mode 0600 whatever
/// the umask, and whatever mode an earlier version left it with. Opening follows no link and never
/// waits on a FIFO; anything but a regular file is refused.
class PrivateFile {
public:
    /// Opens the file with the `open` flags given (`O_RDONLY`, `O_WRONLY | O_CREAT`, ...); check
    /// `isOpen`, and `errno` when it is not.
    PrivateFile(const std::filesystem::path& path, int flags);

    bool isOpen() const { return descriptor_.valid(); }
    int descriptor() const { return descriptor_.get(); }

    /// The whole contents of a regular file; nothing when it cannot be opened or read.
    static std::optional<std::string> read(const std::filesystem::path& path);
    /// Writes a new file with these contents beside the path and renames it into place, so that the
    /// path always holds a whole file; false, with nothing left behind, on failure (`errno` set).
    static bool replace(const std::filesystem::path& path, std::string_view contents);
    /// The number of newlines in a regular file, read a piece at a time; nothing when it cannot be read.
    static std::optional<std::size_t> countLines(const std::filesystem::path& path);

private:
    posix::UniqueFd descriptor_;
};

} // namespace platform::analytics
