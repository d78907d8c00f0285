/*
 * Declares the manager's error cases and a concrete QVBrowserExtensionManaging whose only state is
 * a file manager obtained through dependency injection under `keys::fileManager`.
 */
#pragma once

#include "core/CoreServiceKeys.h"
#include "core/FileManagerProtocol.h"
#include "core/QVBrowserExtensionManaging.h"

#include "platform/di/Injected.h"
#include "platform/foundation/CaseError.h"
#include "platform/log/Logger.h"

namespace core {

// The two ways install can fail: configurationError when the folder cannot be resolved,
// fileCreationError when the file cannot be written.
enum class QVBrowserExtensionManagerErrorCase { configurationError, fileCreationError };
const char* caseName(QVBrowserExtensionManagerErrorCase errorCase);

/// Writes, detects and removes descriptors through the injected file manager.
class QVBrowserExtensionManager final : public QVBrowserExtensionManaging {
public:
    // Inherits CaseError's constructors, so it is built directly from a case value.
    class Error : public platform::CaseError<QVBrowserExtensionManagerErrorCase> {
    public:
        using CaseError::CaseError;
    };

    // Takes no arguments, because the file manager comes from injection instead of the caller.
    QVBrowserExtensionManager() = default;

    bool isInstalled(const QVBrowserExtensionInstallationProtocol& installation, FileSystemDomain domain) override;
    void install(const QVBrowserExtensionInstallationProtocol& installation, FileSystemDomain domain) override;
    void remove(const QVBrowserExtensionInstallationProtocol& installation, FileSystemDomain domain) override;

    /// The core's logger, shared by every manager of the process.
    static const platform::log::Logger& logger();

private:
    // Every file check, creation and removal in the manager goes through this member.
    platform::di::LazyInjected<FileManagerProtocol> fileManager_{keys::fileManager};
};

} // namespace core
