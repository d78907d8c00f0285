#pragma once

#include "core/FileManagerProtocol.h"
#include "core/TrustedFolderTree.h"

namespace core {

/// The platform's default file manager seen through `FileManagerProtocol`. Paths inside the machine's
/// Application Support folders, where root writes for every user, are reached through a
/// `TrustedFolderTree` from the platform root instead, and get explicit modes (folders 0755, files
/// 0644) whatever the umask; every other call goes straight to the platform's manager.
class PlatformFileManager final : public FileManagerProtocol {
public:
    static constexpr mode_t machineFolderMode = 0755;
    static constexpr mode_t machineFileMode = 0644;

    void copyItem(const std::filesystem::path& at, const std::filesystem::path& to) override;
    void removeItem(const std::filesystem::path& at) override;
    void createDirectory(const std::filesystem::path& at, bool withIntermediateDirectories,
                         const std::optional<platform::FileAttributes>& attributes) override;
    bool fileExists(const std::string& atPath) override;
    bool createFile(const std::string& atPath, const std::optional<std::vector<std::uint8_t>>& contents,
                    const std::optional<platform::FileAttributes>& attributes) override;

private:
    /// The tree that holds `path` when it is one of the machine's, else none.
    static const TrustedFolderTree* machineTree(const std::filesystem::path& path);
};

} // namespace core
