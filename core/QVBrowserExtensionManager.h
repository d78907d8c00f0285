#pragma once

#include "core/FileManagerProtocol.h"
#include "core/QVBrowserExtensionManaging.h"

#include "platform/di/Injected.h"
#include "platform/log/Logger.h"

#include <exception>
#include <string>

namespace core {

/// Writes, detects and removes descriptors through the injected file manager.
class QVBrowserExtensionManager final : public QVBrowserExtensionManaging {
public:
    class Error : public std::exception {
    public:
        enum class Case { configurationError, fileCreationError };

        explicit Error(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        /// The case name, as the error's default description.
        const char* what() const noexcept override;
        std::string description() const { return what(); }
        friend bool operator==(const Error& a, const Error& b) { return a.case_ == b.case_; }

    private:
        Case case_;
    };

    QVBrowserExtensionManager() = default;

    bool isInstalled(const QVBrowserExtensionInstallationProtocol& installation, FileSystemDomain domain) override;
    void install(const QVBrowserExtensionInstallationProtocol& installation, FileSystemDomain domain) override;
    void remove(const QVBrowserExtensionInstallationProtocol& installation, FileSystemDomain domain) override;

    /// The core's logger, shared by every manager of the process.
    static const platform::log::Logger& logger();

private:
    platform::di::LazyInjected<FileManagerProtocol> fileManager_{"fileManager"};
};

} // namespace core
