#pragma once

#include "core/FileSystemDomain.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace core {

/// One installable browser extension: where its descriptor lives and what the descriptor holds.
class QVBrowserExtensionInstallationProtocol {
public:
    virtual ~QVBrowserExtensionInstallationProtocol() = default;

    /// The descriptor folder for a domain (a directory path ending with a slash); none when the
    /// domain has no Application Support folder.
    virtual std::optional<std::filesystem::path> configurationDirectory(FileSystemDomain domain) const = 0;
    /// The descriptor's file name.
    virtual std::string configurationFileName() const = 0;
    /// The record to install, as JSON members in declaration order.
    virtual nlohmann::ordered_json defaultConfiguration() const = 0;
    /// The installation type's unqualified name, for log lines.
    virtual std::string typeName() const = 0;
};

} // namespace core
