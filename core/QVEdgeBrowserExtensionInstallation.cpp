/*
 * Chooses the descriptor subfolder by domain: the user domain uses one folder name and every other
 * domain uses the other.
 */
#include "core/QVEdgeBrowserExtensionInstallation.h"

namespace core {

std::optional<std::filesystem::path> QVEdgeBrowserExtensionInstallation::configurationDirectory(FileSystemDomain domain) const
{
    return applicationSupportSubfolder(domain, domain == userDomain ? "Microsoft Edge/External Extensions/"
                                                                    : "Microsoft/Edge/External Extensions/");
}

} // namespace core
