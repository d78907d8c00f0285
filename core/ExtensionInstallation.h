#pragma once

#include "core/ConfigurationFileProtocol.h"
#include "core/QVBrowserExtensionInstallationProtocol.h"

namespace core {

/// What every installation shares: its record type gives the file name and the default contents.
template <ConfigurationFileProtocol Record>
class ExtensionInstallation : public QVBrowserExtensionInstallationProtocol {
public:
    using ConfigurationFile = Record;

    std::string configurationFileName() const override { return Record::fileName(); }
    nlohmann::ordered_json defaultConfiguration() const override { return Record::defaultConfiguration().toJson(); }

protected:
    /// The first Application Support folder of the domain with `subfolder` appended.
    static std::optional<std::filesystem::path> applicationSupportSubfolder(FileSystemDomain domain,
                                                                            const char* subfolder);
};

std::optional<std::filesystem::path> applicationSupportFolder(FileSystemDomain domain);

template <ConfigurationFileProtocol Record>
std::optional<std::filesystem::path> ExtensionInstallation<Record>::applicationSupportSubfolder(FileSystemDomain domain,
                                                                                              const char* subfolder)
{
    const auto base = applicationSupportFolder(domain);
    if (!base)
        return std::nullopt;
    return *base / subfolder;
}

} // namespace core
