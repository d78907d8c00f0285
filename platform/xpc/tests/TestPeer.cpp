// A process for the tests to run on the other end of a connection, signed in several ways by the build.
//   service <name> <system|user> [requirement]      listens until its standard input closes
//   client <name> <options> <selector> <text> [requirement]
//   exec-client <name> <image>                     one call over a raw socket, then exec of <image>
//   exec-continue <fd>                             one more call on the inherited socket
//   hand-off <name> <fork|pass|write-first> <image>
//                                                  connects, lets another process speak on the socket
//                                                  ("child ..." lines), and execs <image> idle
//   idle                                           says "ready", then waits for its standard input to close
//   call-twice <name> [library]                    one call, then another after a line on standard input
//                                                  (loading the library in between, when one is named)
//   load-then-call <library> <name>                loads the library, then makes one call
#include "TestProtocol.h"

#include "platform/xpc/Connection.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameReader.h"
#include "platform/xpc/HardenedRuntime.h"
#include "platform/xpc/Listener.h"
#include "platform/xpc/UnixSocket.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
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
    platform::posix::UniqueFd socket = connectUnixSocket(socketPath(name, ServiceDomain::user).string());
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

int idle()
{
    say("ready");
    char ignored;
    while (::read(STDIN_FILENO, &ignored, 1) > 0) {
    }
    return 0;
}

/// Speaks on a socket that another process connected: waits for the welcome unless it was told to
/// write at once, sends one call and reports what came back.
void speakAsChild(int socket, bool awaitWelcome)
{
    if (awaitWelcome)
        say("child " + awaitAnswer(socket));
    sendEcho(socket, "from another process");
    say("child " + awaitAnswer(socket));
}

int receivedFd(int channel)
{
    char byte = 0;
    iovec vector{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(channel, &message, 0) <= 0 || CMSG_FIRSTHDR(&message) == nullptr)
        return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(CMSG_FIRSTHDR(&message)), sizeof fd);
    return fd;
}

void passFd(int channel, int fd)
{
    char byte = 0;
    iovec vector{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ::sendmsg(channel, &message, 0);
}

int handOff(const std::string& name, const std::string& how, const std::string& image)
{
    // A process that is not the one that connected speaks on the connection: a child that keeps the
    // socket after fork, a process the socket is passed to, or the connecting process itself before
    // it execs the signed image.
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        return 1;
    std::cout.flush();
    const pid_t receiver = how == "pass" ? ::fork() : 1;
    if (receiver == 0) {
        const int socket = receivedFd(channel[1]);
        speakAsChild(socket, true);
        std::cout.flush();
        ::_exit(0);
    }
    platform::posix::UniqueFd socket = connectUnixSocket(socketPath(name, ServiceDomain::user).string());
    if (how == "pass") {
        passFd(channel[0], socket.get());
    } else {
        if (how == "write-first")
            sendEcho(socket.get(), "before the exec");
        if (::fork() == 0) {
            if (how == "write-first")
                say("child " + awaitAnswer(socket.get()));
            else
                speakAsChild(socket.get(), true);
            std::cout.flush();
            ::_exit(0);
        }
    }
    ::execl(image.c_str(), image.c_str(), "idle", static_cast<char*>(nullptr));
    say("exec failed");
    return 1;
}

bool load(const char* library)
{
    if (::dlopen(library, RTLD_NOW) != nullptr)
        return true;
    say(std::string("load failed ") + ::dlerror());
    return false;
}

int callTwice(const std::string& name, const char* library, const char* libraryBetween)
{
    if (library != nullptr && !load(library))
        return 1;
    auto log = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto lines = std::make_shared<int>(0);
    auto note = [log, lines](const std::string& line) {
        say(line);
        std::lock_guard lock(log->first);
        ++*lines;
        log->second.notify_all();
    };
    auto connection = std::make_shared<Connection>(name, 0);
    connection->setRemoteObjectInterface(Interface::withProtocol(testing::testProtocol()));
    connection->setInvalidationHandler([note] { note("invalidated"); });
    connection->resume();
    // A call ends with its reply, or with the invalidation that follows its error.
    auto proxy = connection->remoteObjectProxyWithErrorHandler(
        [](const platform::Error& error) { say("error " + std::to_string(error.code())); });
    auto awaitLines = [&](int count) {
        std::unique_lock lock(log->first);
        log->second.wait(lock, [&] { return *lines >= count; });
    };
    proxy.send("echo:reply:", {Value("first")}, [note](const Arguments& reply) { note("reply " + reply.at(0).string()); });
    awaitLines(1);
    if (library != nullptr)
        ::_exit(0);
    std::string line;
    std::getline(std::cin, line);
    if (libraryBetween != nullptr && !load(libraryBetween))
        ::_exit(1);
    proxy.send("echo:reply:", {Value("second")}, [note](const Arguments& reply) { note("reply " + reply.at(0).string()); });
    awaitLines(2);
    std::cout.flush();
    ::_exit(0);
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
    if (mode == "hand-off" && argc == 5)
        return handOff(argv[2], argv[3], argv[4]);
    if (mode == "idle")
        return idle();
    if (mode == "call-twice" && (argc == 3 || argc == 4))
        return callTwice(argv[2], nullptr, argc == 4 ? argv[3] : nullptr);
    if (mode == "load-then-call" && argc == 4)
        return callTwice(argv[3], argv[2], nullptr);
    std::cerr << "usage: see the top of TestPeer.cpp\n";
    return 64;
}
