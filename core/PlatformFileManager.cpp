#include "core/PlatformFileManager.h"

namespace core {

namespace {
platform::FileManager& files()
{
    return platform::FileManager::defaultManager();
}
} // namespace

void PlatformFileManager::copyItem(const std::filesystem::path& at, const std::filesystem::path& to)
{
    files().copyItem(at, to);
}

void PlatformFileManager::removeItem(const std::filesystem::path& at)
{
    files().removeItem(at);
}

void PlatformFileManager::createDirectory(const std::filesystem::path& at, bool withIntermediateDirectories,
                                          const std::optional<platform::FileAttributes>& attributes)
{
    files().createDirectory(at, withIntermediateDirectories, attributes);
}

bool PlatformFileManager::fileExists(const std::string& atPath)
{
    return files().fileExists(atPath);
}

bool PlatformFileManager::createFile(const std::string& atPath, const std::optional<std::vector<std::uint8_t>>& contents,
                                     const std::optional<platform::FileAttributes>& attributes)
{
    return files().createFile(atPath, contents, attributes);
}

} // namespace core
