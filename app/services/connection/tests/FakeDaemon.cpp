// Stands in for the daemon, signed as it is, and misbehaves as told by its one argument:
//   version:<v>   answers the handshake with version <v> and every install with success
//   empty         answers the handshake with no data
//   garbage       answers the handshake with bytes that are no record
//   exit          answers the handshake, then ends the process when an install arrives
//   silent        answers the handshake and never answers an install
// It listens by itself on the system domain's socket and writes "connection" to standard error for
// each connection it accepts.
#include "daemon/interface/QVInstallerDaemonInterface.h"

#include "security/QVSAXPCListener.h"
#include "security/QVSAXPCTrustedExecutables.h"

#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using qvdaemon::QVInstallerDaemonInterface;

std::vector<std::uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

class Misbehaving final : public QVInstallerDaemonInterface {
public:
    explicit Misbehaving(std::string mode) : mode_(std::move(mode)) {}

    void establishConnectionWithConfigurationReply(ConfigurationReply reply) override
    {
        if (mode_ == "empty")
            reply(std::nullopt);
        else if (mode_ == "garbage")
            reply(bytes("\x01not a record"));
        else if (mode_.starts_with("version:"))
            reply(bytes(R"({"currentVersion":")" + mode_.substr(8) + R"("})"));
        else
            reply(bytes(R"({"currentVersion":"1.0.0"})"));
    }

    void installOptionInSystemDomain(const std::string& bundleIdentifier, ProgressReply reply) override
    {
        if (mode_ == "exit")
            ::_exit(0);
        if (mode_ != "silent")
            reply(bundleIdentifier, std::nullopt);
    }

    void removeExtensionInSystemDomain(const std::string& bundleIdentifier, ProgressReply reply) override
    {
        reply(bundleIdentifier, std::nullopt);
    }

private:
    std::string mode_;
};

class Delegate final : public platform::xpc::ListenerDelegate {
public:
    explicit Delegate(std::string mode) : mode_(std::move(mode)) {}

    bool shouldAcceptNewConnection(const std::shared_ptr<platform::xpc::Connection>& connection) override
    {
        std::fputs("connection\n", stderr);
        std::fflush(stderr);
        connection->setExportedInterface(platform::xpc::Interface::withProtocol(QVInstallerDaemonInterface::declaration()));
        connection->setExportedObject(std::make_shared<Misbehaving>(mode_));
        connection->resume();
        return true;
    }

private:
    std::string mode_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 64;
    using security::QVSAXPCTrustedExecutables;
    const auto delegate = std::make_shared<Delegate>(argv[1]);
    security::QVSAXPCListener listener("com.quorvel.QVInstallerApp.qvinstallerd",
                                       QVSAXPCTrustedExecutables::installerApp(QVSAXPCTrustedExecutables::BuildType::production));
    listener.setDelegate(delegate);
    listener.resume();
    for (;;)
        ::pause();
}
