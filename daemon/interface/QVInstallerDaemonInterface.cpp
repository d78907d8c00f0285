/*
 * Declares the three-message protocol. Each incoming message is dispatched to its virtual method,
 * and the typed reply callbacks are wrapped into the connection's generic value replies.
 */
#include "daemon/interface/QVInstallerDaemonInterface.h"

namespace qvdaemon {

using platform::xpc::Value;

const platform::xpc::ProtocolDeclaration& QVInstallerDaemonInterface::declaration()
{
    using platform::xpc::ValueKind;
    // Built once, on the first call. The handshake takes no argument and answers data; install and
    // remove each take a string and answer a string and an error.
    static const platform::xpc::ProtocolDeclaration protocol{
        "QVInstallerDaemonInterface",
        {
            {establishConnectionSelector, {}, std::vector{ValueKind::data}},
            {installSelector, {ValueKind::string}, std::vector{ValueKind::string, ValueKind::error}},
            {removeSelector, {ValueKind::string}, std::vector{ValueKind::string, ValueKind::error}},
        },
    };
    return protocol;
}

void QVInstallerDaemonInterface::invoke(const std::string& selector, const platform::xpc::Arguments& arguments,
                                        platform::xpc::Reply reply)
{
    // The connection has already checked the selector and the argument kinds against the declaration.
    if (selector == establishConnectionSelector) {
        establishConnectionWithConfigurationReply([reply](std::optional<std::vector<std::uint8_t>> configuration) {
            // A configuration that could not be encoded travels as null, not as empty data.
            reply({configuration ? Value(std::move(*configuration)) : Value(nullptr)});
        });
        return;
    }
    // Install and remove share one reply shape: the identifier, then the error, or null on
    // success.
    const ProgressReply progress = [reply](std::string bundleIdentifier, std::optional<platform::Error> error) {
        reply({Value(std::move(bundleIdentifier)), error ? Value(std::move(*error)) : Value(nullptr)});
    };
    // A null identifier names no browser, as an empty one does.
    const std::string bundleIdentifier = arguments.at(0).optionalString().value_or("");
    // Any other selector falls through without calling the reply.
    if (selector == installSelector)
        installOptionInSystemDomain(bundleIdentifier, progress);
    else if (selector == removeSelector)
        removeExtensionInSystemDomain(bundleIdentifier, progress);
}

} // namespace qvdaemon
