/*
 * Maps each installation option to its command-line name and to a newly made extension
 * installation object. Both switches cover every enum case, so the returns after them are reached
 * only by values outside the enum.
 */
#include "qvinstaller/InstallationOptionFlag.h"

#include "core/QVChromeBrowserExtensionInstallation.h"
#include "core/QVEdgeBrowserExtensionInstallation.h"

namespace qvinstaller {

std::string_view rawValue(InstallationOptionFlag option)
{
    switch (option) {
    case InstallationOptionFlag::chrome:
        return "chrome";
    case InstallationOptionFlag::edge:
        return "edge";
    }
    return {};
}

std::unique_ptr<core::QVBrowserExtensionInstallationProtocol> makeInstallation(InstallationOptionFlag option)
{
    switch (option) {
    case InstallationOptionFlag::chrome:
        return std::make_unique<core::QVChromeBrowserExtensionInstallation>();
    case InstallationOptionFlag::edge:
        return std::make_unique<core::QVEdgeBrowserExtensionInstallation>();
    }
    // An option outside the enum yields a null installation rather than one of the two kinds.
    return nullptr;
}

} // namespace qvinstaller
