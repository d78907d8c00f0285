#pragma once

#include "platform/foundation/Error.h"
#include "platform/xpc/ExportedObject.h"
#include "platform/xpc/ProtocolDeclaration.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvdaemon {

/// The messages between the application and the daemon, declared once for both sides. Every answer
/// travels in the reply, which is called at most once per message. Exported on a connection, it hands
/// each incoming message to the matching method.
class QVInstallerDaemonInterface : public platform::xpc::ExportedObject {
public:
    using ConfigurationReply = std::function<void(std::optional<std::vector<std::uint8_t>> configuration)>;
    using ProgressReply = std::function<void(std::string bundleIdentifier, std::optional<platform::Error> error)>;

    static constexpr const char* establishConnectionSelector = "establishConnectionWithConfigurationReply:";
    static constexpr const char* installSelector = "installOptionInSystemDomain:installationProgressBlock:";
    static constexpr const char* removeSelector = "removeExtensionInSystemDomain:removalProgressBlock:";

    /// The three methods with their argument kinds, in the form an interface is built from.
    static const platform::xpc::ProtocolDeclaration& declaration();

    /// Runs the method of `selector` with the message's arguments, to its end, before returning.
    void invoke(const std::string& selector, const platform::xpc::Arguments& arguments,
                platform::xpc::Reply reply) final;

    /// Answers the JSON handshake record, or nothing when it could not be encoded.
    virtual void establishConnectionWithConfigurationReply(ConfigurationReply reply) = 0;
    /// Installs the extension of the browser with `bundleIdentifier` for all users; answers the
    /// identifier and the failure, if any.
    virtual void installOptionInSystemDomain(const std::string& bundleIdentifier, ProgressReply reply) = 0;
    /// Removes the extension of the browser with `bundleIdentifier` for all users; answers as install.
    virtual void removeExtensionInSystemDomain(const std::string& bundleIdentifier, ProgressReply reply) = 0;
};

} // namespace qvdaemon
