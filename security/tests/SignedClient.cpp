// A client the tests sign as the application and as the daemon: sends one "ping:reply:" to the
// privileged service named on its command line and prints "reply <text>" or "error <code>".
#include "platform/xpc/Connection.h"

#include <unistd.h>

#include <condition_variable>
#include <iostream>
#include <mutex>

using namespace platform::xpc;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 64;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    auto finish = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        std::cout << line << std::endl;
        done = true;
        changed.notify_all();
    };

    auto connection = std::make_shared<Connection>(argv[1], connectionPrivileged);
    connection->setRemoteObjectInterface(
        Interface::withProtocol({"Ping", {{"ping:reply:", {ValueKind::string}, std::vector{ValueKind::string}}}}));
    connection->resume();
    connection->remoteObjectProxyWithErrorHandler([&](const platform::Error& error) {
        finish("error " + std::to_string(error.code()));
    }).send("ping:reply:", {Value("ping")}, [&](const Arguments& reply) { finish("reply " + reply.at(0).string()); });

    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done; });
    std::cout.flush();
    ::_exit(0);
}
