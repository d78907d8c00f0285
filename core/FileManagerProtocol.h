#pragma once

#include "platform/foundation/FileManager.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace core {

/// The file operations the core needs; abstract so tests can force failures.
class FileManagerProtocol {
public:
    virtual ~FileManagerProtocol() = default;

    /// Copies a file or folder; throws `platform::Error` on failure.
    virtual void copyItem(const std::filesystem::path& at, const std::filesystem::path& to) = 0;
    /// Removes a file, a folder with its contents or a link itself; throws `platform::Error` on failure.
    virtual void removeItem(const std::filesystem::path& at) = 0;
    /// Creates a folder, with missing parents when asked; throws `platform::Error` on failure.
    virtual void createDirectory(const std::filesystem::path& at, bool withIntermediateDirectories,
                                 const std::optional<platform::FileAttributes>& attributes) = 0;
    /// Whether something exists at the path, following links.
    virtual bool fileExists(const std::string& atPath) = 0;
    /// Writes a new file in place of whatever file was there; false when it could not.
    virtual bool createFile(const std::string& atPath, const std::optional<std::vector<std::uint8_t>>& contents,
                            const std::optional<platform::FileAttributes>& attributes) = 0;
};

} // namespace core
