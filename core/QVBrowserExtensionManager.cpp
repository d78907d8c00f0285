/*
 * Installs, detects and removes a browser's descriptor. The installation object supplies the
 * folder, file name and JSON record, and the injected file manager does the disk work. Each
 * operation first resolves the folder for the domain. install then creates the folder if needed,
 * drops any old descriptor and writes the new one. Failures from the file manager that are not
 * mapped to Error are not caught here and reach the caller.
 */
#include "core/QVBrowserExtensionManager.h"

#include "core/MachineFolderVisit.h"

#include "platform/foundation/JsonEncoder.h"

namespace core {

namespace {

/// A folder's path without the trailing slash that marks it as a directory.
std::string folderPath(const std::filesystem::path& folder)
{
    // Strips every trailing slash but keeps a lone "/", e.g. "A/B/" becomes "A/B".
    std::string path = folder.string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::filesystem::path descriptorPath(const std::filesystem::path& folder,
                                     const QVBrowserExtensionInstallationProtocol& installation)
{
    return std::filesystem::path(folderPath(folder)) / installation.configurationFileName();
}

} // namespace

const char* caseName(QVBrowserExtensionManagerErrorCase errorCase)
{
    // Any case other than configurationError is named fileCreationError.
    return errorCase == QVBrowserExtensionManagerErrorCase::configurationError ? "configurationError"
                                                                               : "fileCreationError";
}

const platform::log::Logger& QVBrowserExtensionManager::logger()
{
    // Built once on first use and then shared for the rest of the process.
    static const platform::log::Logger instance("com.quorvel.QVInstallerApp", "qvinstallercore");
    return instance;
}

bool QVBrowserExtensionManager::isInstalled(const QVBrowserExtensionInstallationProtocol& installation,
                                            FileSystemDomain domain)
{
    // A domain without a folder counts as not installed instead of raising an error.
    const auto folder = installation.configurationDirectory(domain);
    if (!folder)
        return false;
    return fileManager_->fileExists(descriptorPath(*folder, installation).string());
}

void QVBrowserExtensionManager::install(const QVBrowserExtensionInstallationProtocol& installation,
                                        FileSystemDomain domain)
{
    const auto folder = installation.configurationDirectory(domain);
    // Only install treats a missing folder as an error: isInstalled answers false and remove does
    // nothing.
    if (!folder) {
        logger().fault("The paths could not be resolved for this configuration! [%s]", {installation.typeName()});
        throw Error(Error::Case::configurationError);
    }

    // The installation's steps work in one folder: the machine's folders are located once for all.
    const MachineFolderVisit visit;
    if (!fileManager_->fileExists(folderPath(*folder))) {
        logger().debug("Destination directory does not exist, creating it.");
        // Passing true creates missing parent folders as well.
        fileManager_->createDirectory(*folder, true, std::nullopt);
    }

    const std::string encoded = platform::encodeJson(installation.defaultConfiguration());
    const auto file = descriptorPath(*folder, installation);

    // An existing descriptor is removed before the new file is created at the same path.
    if (fileManager_->fileExists(file.string())) {
        logger().debug("Installation file is already present at location, removing it.");
        fileManager_->removeItem(file);
    }

    // The JSON text is copied byte for byte into the buffer. A false return from createFile
    // becomes fileCreationError.
    if (!fileManager_->createFile(file.string(), std::vector<std::uint8_t>(encoded.begin(), encoded.end()),
                                  std::nullopt)) {
        logger().error("Failed to create file!");
        throw Error(Error::Case::fileCreationError);
    }
}

void QVBrowserExtensionManager::remove(const QVBrowserExtensionInstallationProtocol& installation,
                                       FileSystemDomain domain)
{
    const auto folder = installation.configurationDirectory(domain);
    // No folder means nothing to delete, so remove returns without error.
    if (!folder)
        return;
    fileManager_->removeItem(descriptorPath(*folder, installation));
}

} // namespace core
