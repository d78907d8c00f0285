#include "platform/xpc/ConnectionGate.h"

#include "platform/xpc/ConnectionErrors.h"

#include "platform/posix/Subprocess.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace platform::xpc {

namespace {

std::optional<std::filesystem::path>& gateProgram()
{
    static std::optional<std::filesystem::path> program;
    return program;
}

/// What the program is started with: nothing of this process's environment that could change what it
/// runs, and nothing a service would refuse it for (the loader's injection variables).
std::vector<std::string> gateEnvironment()
{
    constexpr std::array passed{"QV_PLATFORM_ROOT", "ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"};
    std::vector<std::string> environment;
    for (const char* name : passed) {
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
}

} // namespace

void ConnectionGate::use(std::filesystem::path program)
{
    gateProgram() = std::move(program);
}

const std::optional<std::filesystem::path>& ConnectionGate::program()
{
    return gateProgram();
}

posix::UniqueFd ConnectionGate::open(const std::filesystem::path& program, const std::string& serviceName)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw connectionInvalid(serviceName, std::strerror(errno));
    posix::UniqueFd ours(ends[0]);
    const posix::UniqueFd theirs(ends[1]);
    try {
        // Detached: the program ends with its link, and nothing of it is left to reap here.
        posix::Subprocess::startDetached({.arguments = {program.string(), serviceName},
                                          .environment = gateEnvironment(),
                                          .descriptors = {{3, theirs.get()}}});
    } catch (const std::system_error& error) {
        throw connectionInvalid(serviceName, "the program that makes its connections cannot be started: " + std::string(error.what()));
    }
    return ours;
}

} // namespace platform::xpc
