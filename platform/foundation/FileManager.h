#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// Attributes a caller may set on a new file or folder.
struct FileAttributes {
    std::optional<mode_t> posixPermissions;
};

/// The folders the file manager can look up for a domain mask.
enum class SearchPathDirectory { applicationSupport };

/// Domain bits of a search-path lookup.
using SearchPathDomainMask = unsigned long;
inline constexpr SearchPathDomainMask userDomainMask = 1;
inline constexpr SearchPathDomainMask localDomainMask = 2;
inline constexpr SearchPathDomainMask networkDomainMask = 4;
inline constexpr SearchPathDomainMask systemDomainMask = 8;

/// The file operations of the platform's file manager. Failures throw `platform::Error` in the POSIX
/// domain. Safe to use from any thread.
class FileManager {
public:
    /// The process-wide instance.
    static FileManager& defaultManager();

    /// Copies a file, link or folder (recursively); the destination must not exist.
    void copyItem(const std::filesystem::path& at, const std::filesystem::path& to);
    /// Removes a file or a folder with its contents; a symbolic link itself, never its target.
    void removeItem(const std::filesystem::path& at);
    /// Creates a folder, with its missing parents when asked; an existing folder is fine only then.
    void createDirectory(const std::filesystem::path& at, bool withIntermediateDirectories,
                         const std::optional<FileAttributes>& attributes = std::nullopt);
    /// Whether something exists at the path, following links (a broken link does not exist).
    bool fileExists(const std::string& atPath) const;
    /// Writes the bytes to a new file beside the path and renames it into place; false on failure.
    bool createFile(const std::string& atPath, const std::optional<std::vector<std::uint8_t>>& contents,
                    const std::optional<FileAttributes>& attributes = std::nullopt);
    /// The folders for a domain mask in the order user, local, network, system; empty for no known bit.
    std::vector<std::filesystem::path> urls(SearchPathDirectory directory, SearchPathDomainMask domainMask) const;
};

/// The current user's home folder: `HOME`, else the password database.
std::filesystem::path homeDirectory();

} // namespace platform
