// Drives the daemon over one privileged connection, as the application does. Reads one request per
// line on standard input and answers one line for each on standard output:
//   handshake            ->  handshake <bytes> | handshake null
//   install <id>         ->  install <id> -> <reply id> ok | ... error <description> | ... no reply
//   remove <id>          ->  the same
//   peer                 ->  peer <pid of the daemon>
// When the connection fails it prints "failed <description>" and ends with status 3.
// With QV_TEST_CONNECTION_GATE naming a program, the connection goes through it, as the application's do.
#include "daemon/interface/QVInstallerDaemonInterface.h"

#include "security/QVSAXPCConnection.h"
#include "security/QVSAXPCTrustedExecutables.h"

#include "platform/xpc/Connection.h"
#include "platform/xpc/ConnectionGate.h"
#include "platform/xpc/HardenedRuntime.h"
#include "platform/xpc/Interface.h"
#include "platform/xpc/ServiceAddress.h"

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

using qvdaemon::QVInstallerDaemonInterface;
using platform::xpc::Arguments;

namespace {

constexpr const char* serviceName = "com.quorvel.QVInstallerApp.qvinstallerd";

class Client {
public:
    Client()
        : connection_(security::QVSAXPCConnection::create(
              serviceName, platform::xpc::connectionPrivileged,
              security::QVSAXPCTrustedExecutables::installerDaemon(security::QVSAXPCTrustedExecutables::BuildType::production)))
    {
        connection_->setRemoteObjectInterface(platform::xpc::Interface::withProtocol(QVInstallerDaemonInterface::declaration()));
        connection_->resume();
    }

    /// Sends `selector` and then a handshake. Messages are handled in order on the daemon's queue for
    /// this connection, so once the handshake is answered the first message has had whatever answer
    /// it will ever have.
    std::optional<Arguments> call(const std::string& selector, Arguments arguments)
    {
        struct Outcome {
            std::mutex mutex;
            std::condition_variable changed;
            std::optional<Arguments> answer;
            std::optional<platform::Error> failure;
            bool settled = false;
        };
        const auto outcome = std::make_shared<Outcome>();
        const auto settle = [outcome](const std::function<void(Outcome&)>& change) {
            std::lock_guard lock(outcome->mutex);
            change(*outcome);
            outcome->changed.notify_all();
        };
        const bool barrier = selector != QVInstallerDaemonInterface::establishConnectionSelector;

        const auto proxy = connection_->remoteObjectProxyWithErrorHandler([settle](const platform::Error& error) {
            settle([&](Outcome& o) {
                o.failure = error;
                o.settled = true;
            });
        });
        proxy.send(selector, std::move(arguments), [settle, barrier](const Arguments& reply) {
            settle([&](Outcome& o) {
                o.answer = reply;
                o.settled = o.settled || !barrier;
            });
        });
        if (barrier)
            proxy.send(QVInstallerDaemonInterface::establishConnectionSelector, {},
                       [settle](const Arguments&) { settle([](Outcome& o) { o.settled = true; }); });

        std::unique_lock lock(outcome->mutex);
        outcome->changed.wait(lock, [&] { return outcome->settled; });
        if (outcome->failure) {
            std::cout << "failed " << outcome->failure->description() << std::endl;
            std::exit(3);
        }
        return outcome->answer;
    }

    pid_t peer() const { return connection_->processIdentifier(); }

private:
    std::shared_ptr<platform::xpc::Connection> connection_;
};

std::string describeProgress(const std::optional<Arguments>& answer)
{
    if (!answer)
        return "no reply";
    const auto& identifier = answer->at(0);
    const auto& error = answer->at(1);
    return (identifier.isString() ? identifier.string() : "null") + " "
           + (error.isError() ? "error " + error.error().description() : "ok");
}

} // namespace

int main()
{
    platform::xpc::enableHardenedRuntime();
    if (const char* gate = std::getenv("QV_TEST_CONNECTION_GATE"))
        platform::xpc::ConnectionGate::use(gate);
    Client client;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string request;
        std::string identifier;
        words >> request;
        std::getline(words >> std::ws, identifier);

        if (request == "handshake") {
            const auto answer = client.call(QVInstallerDaemonInterface::establishConnectionSelector, {});
            const auto& data = answer->at(0);
            std::cout << "handshake " << (data.isData() ? std::string(data.data().begin(), data.data().end()) : "null")
                      << std::endl;
        } else if (request == "install" || request == "remove") {
            const auto answer = client.call(request == "install" ? QVInstallerDaemonInterface::installSelector
                                                                 : QVInstallerDaemonInterface::removeSelector,
                                            {identifier});
            std::cout << request << " " << identifier << " -> " << describeProgress(answer) << std::endl;
        } else if (request == "peer") {
            std::cout << "peer " << client.peer() << std::endl;
        } else {
            std::cout << "unknown request " << line << std::endl;
        }
    }
    return 0;
}
