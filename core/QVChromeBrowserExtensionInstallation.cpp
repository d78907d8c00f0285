/*
 * Returns Chrome's External Extensions subfolder under the domain's Application Support, or none.
 */
#include "core/QVChromeBrowserExtensionInstallation.h"

namespace core {

std::optional<std::filesystem::path> QVChromeBrowserExtensionInstallation::configurationDirectory(FileSystemDomain domain) const
{
    return applicationSupportSubfolder(domain, "Google/Chrome/External Extensions/");
}

} // namespace core
