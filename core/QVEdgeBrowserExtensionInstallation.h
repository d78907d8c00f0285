#pragma once

#include "core/ExtensionInstallation.h"
#include "core/ExternalUpdateConfiguration.h"

namespace core {

struct EdgeAddOnsStore {
    static constexpr const char* fileName = "fgloabmhkedpicjnmaholbfkdepjgcin.json";
    static constexpr const char* updateUrl = "https://edge.microsoft.com/extensionwebstorebase/v1/crx";
};

/// The Edge extension. Edge reads the user's descriptors from "Microsoft Edge" but the machine's from
/// "Microsoft/Edge".
class QVEdgeBrowserExtensionInstallation final
    : public ExtensionInstallation<ExternalUpdateConfiguration<EdgeAddOnsStore>> {
public:
    std::optional<std::filesystem::path> configurationDirectory(FileSystemDomain domain) const override;
    std::string typeName() const override { return "QVEdgeBrowserExtensionInstallation"; }
};

} // namespace core
