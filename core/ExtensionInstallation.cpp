#include "core/ExtensionInstallation.h"

#include "platform/foundation/FileManager.h"

namespace core {

std::optional<std::filesystem::path> applicationSupportFolder(FileSystemDomain domain)
{
    // Deliberately the platform's own file manager, not the injectable one: this is a path lookup.
    const auto folders =
        platform::FileManager::defaultManager().urls(platform::SearchPathDirectory::applicationSupport, domain);
    if (folders.empty())
        return std::nullopt;
    return folders.front();
}

} // namespace core
