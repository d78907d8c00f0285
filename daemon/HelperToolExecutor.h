#pragma once

#include "core/CoreServiceKeys.h"
#include "daemon/HelperTool.h"
#include "daemon/interface/QVInstallerDaemonInterface.h"
#include "daemon/interface/VersionProviderProtocol.h"

#include "core/QVBrowserExtensionManaging.h"
#include "daemon/interface/VersionServiceKey.h"

#include "platform/di/Injected.h"

namespace qvdaemon {

/// Serves one accepted connection: the handshake, and installs and removals for all users. Each
/// message is handled to its end, and answered, before the call returns.
class HelperTool::Executor final : public QVInstallerDaemonInterface {
public:
    Executor() = default;

    void establishConnectionWithConfigurationReply(ConfigurationReply reply) override;
    void installOptionInSystemDomain(const std::string& bundleIdentifier, ProgressReply reply) override;
    void removeExtensionInSystemDomain(const std::string& bundleIdentifier, ProgressReply reply) override;

private:
    enum class Operation { install, remove };

    void act(Operation operation, const std::string& bundleIdentifier, const ProgressReply& reply);

    platform::di::Injected<core::QVBrowserExtensionManaging> extensionManager_{core::keys::browserExtensionManager};
    platform::di::Injected<VersionProviderProtocol> versionProvider_{keys::versionProvider};
};

} // namespace qvdaemon
