#include "platform/xpc/HardenedRuntimeCheck.h"

#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/ProcFiles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform::xpc {

namespace {

// The variables that make the dynamic loader load code the program did not name.
constexpr std::array<std::string_view, 3> injectionVariables{"LD_PRELOAD=", "LD_LIBRARY_PATH=", "LD_AUDIT="};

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
        codeMappings_.require(process);
        checkedCodeSize_ = std::move(codeSize);
    }
}

std::string HardenedRuntimeCheck::requireNotTraced(const PinnedProcess& process)
{
    // Kept open: the status is read before every message.
    if (!status_.valid())
        status_ = openPeerProcFile(process, "status");
    const std::string status = readPeerProcFile(status_.get(), "status", ProcFileMaking::onePiece);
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
    const std::string environment = readPeerProcFile(process, "environ");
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

} // namespace platform::xpc
