#pragma once

#include "EventLog.h"
#include "TestProtocol.h"

#include "platform/xpc/Connection.h"
#include "platform/xpc/Listener.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::xpc::testing {

/// "null", the text, "data:<size>" or the error's description, joined by spaces.
inline std::string describe(const Arguments& arguments)
{
    std::string text;
    for (const auto& argument : arguments) {
        if (!text.empty())
            text += ' ';
        if (argument.isString())
            text += argument.string();
        else if (argument.isData())
            text += "data:" + std::to_string(argument.data().size());
        else if (argument.isError())
            text += argument.error().description();
        else
            text += "null";
    }
    return text;
}

/// A client connection whose handlers and replies all write into one log.
struct TestClient {
    explicit TestClient(const std::string& service, ConnectionOptions options = 0,
                        ProtocolDeclaration protocol = testProtocol())
        : connection(std::make_shared<Connection>(service, options)), log(std::make_shared<EventLog>()),
          proxy(connection->remoteObjectProxyWithErrorHandler([log = log](const platform::Error& error) {
              log->add("error " + std::to_string(error.code()));
          }))
    {
        connection->setRemoteObjectInterface(Interface::withProtocol(std::move(protocol)));
        connection->setInterruptionHandler([log = log] { log->add("interrupted"); });
        connection->setInvalidationHandler([log = log] { log->add("invalidated"); });
    }

    /// Sends a message that takes a reply; the reply is logged as "<tag> <arguments>".
    void call(const std::string& selector, Arguments arguments, const std::string& tag)
    {
        proxy.send(selector, std::move(arguments), [log = log, tag](const Arguments& reply) {
            log->add(tag + " " + describe(reply));
        });
    }

    std::shared_ptr<Connection> connection;
    std::shared_ptr<EventLog> log;
    RemoteObjectProxy proxy;
};

/// Accepts every connection with the test protocol and one shared service, optionally demanding a
/// requirement of each connection; logs "accepted" and "server invalidated".
class RecordingDelegate : public ListenerDelegate {
public:
    bool shouldAcceptNewConnection(const std::shared_ptr<Connection>& connection) override
    {
        connection->setExportedInterface(Interface::withProtocol(testProtocol()));
        connection->setExportedObject(service);
        if (requirement)
            connection->setCodeSigningRequirement(*requirement);
        connection->setInvalidationHandler([log = log] { log->add("server invalidated"); });
        connection->resume();
        log->add("accepted");
        return true;
    }

    std::shared_ptr<TestService> service = std::make_shared<TestService>();
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::optional<std::string> requirement;
};

} // namespace platform::xpc::testing
