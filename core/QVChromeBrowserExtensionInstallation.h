/*
 * Declares the installation whose descriptor name and update URL come from `ChromeWebStore`
 * through `ExternalUpdateConfiguration`. Only the folder and the log name are defined here.
 */
#pragma once

#include "core/ExtensionInstallation.h"
#include "core/ExternalUpdateConfiguration.h"

namespace core {

// Compile-time constants given as a type argument below: the descriptor's file name and the
// store's update URL.
struct ChromeWebStore {
    static constexpr const char* fileName = "kcpmhbfjegolnadikhbpcfmgajoeldnf.json";
    static constexpr const char* updateUrl = "https://clients2.google.com/service/update2/crx";
};

/// The Chrome extension, announced through Chrome's External Extensions folder.
class QVChromeBrowserExtensionInstallation final
    : public ExtensionInstallation<ExternalUpdateConfiguration<ChromeWebStore>> {
public:
    std::optional<std::filesystem::path> configurationDirectory(FileSystemDomain domain) const override;
    std::string typeName() const override { return "QVChromeBrowserExtensionInstallation"; }
};

} // namespace core
