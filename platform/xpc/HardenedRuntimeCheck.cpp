#include "platform/xpc/HardenedRuntimeCheck.h"

#include "platform/xpc/ConnectionErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string_view>

namespace platform::xpc {

namespace {

// The variables that make the dynamic loader load code the program did not name.
constexpr std::array<std::string_view, 3> injectionVariables{"LD_PRELOAD=", "LD_LIBRARY_PATH=", "LD_AUDIT="};

posix::UniqueFd openProcFile(const PinnedProcess& process, const char* name)
{
    posix::UniqueFd fd(::openat(process.procFolder(), name, O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        throw codeSigningRequirementFailure(std::string("the peer's ") + name + " cannot be read: " + std::strerror(errno));
    return fd;
}

/// How a /proc file is made: the status in one piece for each read (so a read that does not fill the
/// buffer holds all of it), the others a page or a line at a time.
enum class Making { onePiece, inParts };

/// The whole file, read from its start: /proc files are made afresh for each read from offset 0.
std::string readWhole(int fd, const char* name, Making making)
{
    std::string text;
    char chunk[16 * 1024];
    ssize_t count;
    while ((count = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(text.size()))) > 0) {
        text.append(chunk, static_cast<std::size_t>(count));
        if (making == Making::onePiece && static_cast<std::size_t>(count) < sizeof chunk)
            return text;
    }
    if (count < 0)
        throw codeSigningRequirementFailure(std::string("the peer's ") + name + " cannot be read: " + std::strerror(errno));
    return text;
}

std::string readProcFile(const PinnedProcess& process, const char* name)
{
    const posix::UniqueFd fd = openProcFile(process, name);
    return readWhole(fd.get(), name, Making::inParts);
}

} // namespace

void HardenedRuntimeCheck::requireAtVerification(const PinnedProcess& process)
{
    requireCleanStartEnvironment(process);
    requireBeforeMessage(process);
}

void HardenedRuntimeCheck::requireBeforeMessage(const PinnedProcess& process)
{
    // Reading the whole map is the costly part: the status says whether code was mapped or unmapped.
    std::string codeSize = requireNotTraced(process);
    if (codeSize.empty() || codeSize != checkedCodeSize_) {
        requireTrustedCodeMappings(process);
        checkedCodeSize_ = std::move(codeSize);
    }
}

std::string HardenedRuntimeCheck::requireNotTraced(const PinnedProcess& process)
{
    // Kept open: the status is read before every message.
    if (!status_.valid())
        status_ = openProcFile(process, "status");
    const std::string status = readWhole(status_.get(), "status", Making::onePiece);
    const auto found = status.find("\nTracerPid:");
    if (found == std::string::npos)
        throw codeSigningRequirementFailure("the peer's tracer cannot be told");
    const long tracer = std::strtol(status.c_str() + found + std::strlen("\nTracerPid:"), nullptr, 10);
    if (tracer != 0)
        throw codeSigningRequirementFailure("the peer is traced by process " + std::to_string(tracer));
    // "VmExe:" and "VmLib:" follow each other and together size every executable mapping.
    const auto code = status.find("\nVmExe:");
    const auto end = code == std::string::npos ? code : status.find("\nVmPTE:", code);
    return end == std::string::npos ? std::string() : status.substr(code, end - code);
}

void HardenedRuntimeCheck::requireCleanStartEnvironment(const PinnedProcess& process) const
{
    const std::string environment = readProcFile(process, "environ");
    std::string_view rest(environment);
    while (!rest.empty()) {
        const std::string_view entry = rest.substr(0, rest.find('\0'));
        for (const auto variable : injectionVariables) {
            if (entry.substr(0, variable.size()) == variable)
                throw codeSigningRequirementFailure("the peer was started with " + std::string(variable.substr(0, variable.size() - 1)));
        }
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
    }
}

void HardenedRuntimeCheck::requireTrustedCodeMappings(const PinnedProcess& process)
{
    std::istringstream maps(readProcFile(process, "maps"));
    std::string line;
    while (std::getline(maps, line)) {
        // start-end perms offset major:minor inode [path]
        char permissions[8] = {};
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        int pathStart = 0;
        if (std::sscanf(line.c_str(), "%*x-%*x %7s %*x %x:%x %llu %n", permissions, &major, &minor, &inode, &pathStart) < 4)
            throw codeSigningRequirementFailure("the peer's memory map cannot be read");
        if (permissions[2] != 'x' || inode == 0)
            continue;
        const std::string path = pathStart > 0 ? line.substr(static_cast<std::size_t>(pathStart)) : std::string();
        const dev_t device = makedev(major, minor);
        if (trustedFiles_.contains({device, static_cast<ino_t>(inode)}))
            continue;
        if (!isTrustedCodeFile(process, device, static_cast<ino_t>(inode), path))
            throw codeSigningRequirementFailure("the peer runs code from " + path
                                                + ", which is neither signed nor root's and closed to others");
        trustedFiles_.insert({device, static_cast<ino_t>(inode)});
    }
}

bool HardenedRuntimeCheck::isTrustedCodeFile(const PinnedProcess& process, dev_t device, ino_t inode,
                                             const std::string& path) const
{
    const struct stat& executable = process.executableStat();
    if (executable.st_dev == device && executable.st_ino == inode)
        return true;
    // The name in the map may since point elsewhere: the file found there must be the one mapped.
    struct stat file {};
    if (path.empty() || path.front() != '/' || ::stat(path.c_str(), &file) != 0)
        return false;
    return file.st_dev == device && file.st_ino == inode && S_ISREG(file.st_mode) && file.st_uid == 0
           && (file.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace platform::xpc
