// A process for the tests to run on the other end of a connection, signed in several ways by the build.
//   service <name> <system|user> [requirement]      listens until its standard input closes
//   client <name> <options> <selector> <text> [requirement]
//   exec-client <name> <image>                     one call over a raw socket, then exec of <image>
//   exec-continue <fd>                             one more call on the inherited socket
#include "TestProtocol.h"

#include "platform/xpc/Connection.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameReader.h"
#include "platform/xpc/HardenedRuntime.h"
#include "platform/xpc/Listener.h"
#include "platform/xpc/UnixSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <string>

using namespace platform::xpc;

namespace {

class AcceptEverything : public ListenerDelegate {
public:
    bool shouldAcceptNewConnection(const std::shared_ptr<Connection>& connection) override
    {
        connection->setExportedInterface(Interface::withProtocol(testing::testProtocol()));
        connection->setExportedObject(std::make_shared<testing::TestService>());
        connection->resume();
        return true;
    }
};

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

int serve(const std::string& name, const std::string& domain, const char* requirement)
{
    auto delegate = std::make_shared<AcceptEverything>();
    Listener listener(name, domain == "system" ? ServiceDomain::system : ServiceDomain::user);
    listener.setDelegate(delegate);
    if (requirement != nullptr)
        listener.setConnectionCodeSigningRequirement(requirement);
    try {
        listener.resume();
    } catch (const platform::Error& error) {
        say("failed " + error.description());
        return 1;
    }
    say("ready");
    char ignored;
    while (::read(STDIN_FILENO, &ignored, 1) > 0) {
    }
    return 0;
}

int call(const std::string& name, const std::string& options, const std::string& selector, const std::string& text,
         const char* requirement)
{
    // A reply ends the run; a failure ends it once the connection is invalidated too.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    auto finish = [&] {
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    };

    auto connection = std::make_shared<Connection>(name, std::stoull(options));
    if (requirement != nullptr)
        connection->setCodeSigningRequirement(requirement);
    connection->setRemoteObjectInterface(Interface::withProtocol(testing::testProtocol()));
    connection->setInterruptionHandler([&] { say("interrupted"); });
    connection->setInvalidationHandler([&] {
        say("invalidated");
        finish();
    });
    connection->resume();
    auto proxy = connection->remoteObjectProxyWithErrorHandler([&](const platform::Error& error) {
        say("error " + error.domain() + " " + std::to_string(error.code()));
    });
    proxy.send(selector, {Value(text)}, [&](const Arguments& reply) {
        say("reply " + reply.at(0).string());
        finish();
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done; });
    // The handlers refer to this frame: end here rather than let a late one run during exit.
    std::cout.flush();
    ::_exit(0);
}

void sendEcho(int socket, const std::string& text)
{
    const auto bytes = encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value(text)}});
    writeAll(socket, bytes.data(), bytes.size());
}

/// The next frame on a raw socket: "welcome", "reply <text>", "refused <code>" or "closed".
std::string awaitAnswer(int socket)
{
    static FrameReader reader;
    std::uint8_t buffer[4096];
    for (;;) {
        if (auto frame = reader.next()) {
            if (frame->type == FrameType::welcome)
                return "welcome";
            if (frame->type == FrameType::refusal)
                return "refused " + std::to_string(frame->arguments.at(0).error().code());
            return "reply " + frame->arguments.at(0).string();
        }
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            return "closed";
        reader.append(buffer, static_cast<std::size_t>(count));
    }
}

int callThenExec(const std::string& name, const std::string& image)
{
    UniqueFd socket = connectUnixSocket(socketPath(name, ServiceDomain::user).string());
    say(awaitAnswer(socket.get()));
    sendEcho(socket.get(), "before");
    say(awaitAnswer(socket.get()));
    ::fcntl(socket.get(), F_SETFD, 0);
    const std::string fd = std::to_string(socket.release());
    ::execl(image.c_str(), image.c_str(), "exec-continue", fd.c_str(), static_cast<char*>(nullptr));
    say("exec failed");
    return 1;
}

int continueAfterExec(int socket)
{
    sendEcho(socket, "after");
    say(awaitAnswer(socket));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    enableHardenedRuntime();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "service" && argc >= 4)
        return serve(argv[2], argv[3], argc > 4 ? argv[4] : nullptr);
    if (mode == "client" && argc >= 6)
        return call(argv[2], argv[3], argv[4], argv[5], argc > 6 ? argv[6] : nullptr);
    if (mode == "exec-client" && argc == 4)
        return callThenExec(argv[2], argv[3]);
    if (mode == "exec-continue" && argc == 3)
        return continueAfterExec(std::stoi(argv[2]));
    std::cerr << "usage: see the top of TestPeer.cpp\n";
    return 64;
}
