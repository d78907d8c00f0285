#pragma once

#include "core/FileSystemDomain.h"
#include "core/QVBrowserExtensionInstallationProtocol.h"

namespace core {

/// Installs, checks and removes one browser's external-extension descriptor in a domain.
class QVBrowserExtensionManaging {
public:
    virtual ~QVBrowserExtensionManaging() = default;

    /// Whether something stands at the descriptor's path; false when the domain has no folder.
    virtual bool isInstalled(const QVBrowserExtensionInstallationProtocol& installation, FileSystemDomain domain) = 0;
    /// Writes the descriptor, creating its folder and replacing an old one; throws on failure.
    virtual void install(const QVBrowserExtensionInstallationProtocol& installation, FileSystemDomain domain) = 0;
    /// Deletes only the descriptor; nothing to do when the domain has no folder; throws on failure.
    virtual void remove(const QVBrowserExtensionInstallationProtocol& installation, FileSystemDomain domain) = 0;
};

} // namespace core
