#pragma once

#include "core/FileManagerProtocol.h"

namespace core {

/// The platform's default file manager seen through `FileManagerProtocol`; every call goes straight
/// to it.
class PlatformFileManager final : public FileManagerProtocol {
public:
    void copyItem(const std::filesystem::path& at, const std::filesystem::path& to) override;
    void removeItem(const std::filesystem::path& at) override;
    void createDirectory(const std::filesystem::path& at, bool withIntermediateDirectories,
                         const std::optional<platform::FileAttributes>& attributes) override;
    bool fileExists(const std::string& atPath) override;
    bool createFile(const std::string& atPath, const std::optional<std::vector<std::uint8_t>>& contents,
                    const std::optional<platform::FileAttributes>& attributes) override;
};

} // namespace core
