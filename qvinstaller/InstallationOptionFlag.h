#pragma once

#include "core/QVBrowserExtensionInstallationProtocol.h"

#include "platform/cli/EnumerableFlag.h"

#include <array>
#include <memory>
#include <string_view>

namespace qvinstaller {

/// What the tool can install, one command-line flag per case.
enum class InstallationOptionFlag { chrome, edge };

inline constexpr std::array allInstallationOptionFlags{InstallationOptionFlag::chrome, InstallationOptionFlag::edge};

/// "chrome" or "edge": the flag's name and the name printed before its installation.
std::string_view rawValue(InstallationOptionFlag option);

/// The extension installation that the option stands for.
std::unique_ptr<core::QVBrowserExtensionInstallationProtocol> makeInstallation(InstallationOptionFlag option);

} // namespace qvinstaller

template <>
struct platform::cli::EnumerableFlagTraits<qvinstaller::InstallationOptionFlag> {
    static constexpr const auto& allCases() { return qvinstaller::allInstallationOptionFlags; }
    static std::string_view name(qvinstaller::InstallationOptionFlag option) { return qvinstaller::rawValue(option); }
};
