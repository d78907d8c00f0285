/*
 * Builds a throwaway platform root for each test. The constructor copies the build's trusted
 * anchors into it, points QV_PLATFORM_ROOT at it and clears the shared verification cache; the
 * destructor undoes both. Sample copies are made and signed inside that folder, and runProgram
 * runs a program without a shell.
 */
#include "SigningTestbed.h"

#include "platform/codesign/CodeDirectory.h"
#include "platform/codesign/VerificationCache.h"
#include "platform/posix/Subprocess.h"
#include "platform/testsupport/BuildFolder.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace platform::codesign::testing {

using platform::testing::buildFolder;

SigningTestbed::SigningTestbed()
{
    std::filesystem::create_directories(folder_ / "Library/Security");
    std::filesystem::copy_file(buildFolder() / "codesign/QVTrustedAnchors.pem", folder_ / "Library/Security/QVTrustedAnchors.pem");
    ::setenv("QV_PLATFORM_ROOT", folder_.path().c_str(), 1);
    // Cleared so that results verified under an earlier test's root cannot answer checks made
    // under this one.
    VerificationCache::shared().clear();
}

SigningTestbed::~SigningTestbed()
{
    ::unsetenv("QV_PLATFORM_ROOT");
    VerificationCache::shared().clear();
}

std::filesystem::path SigningTestbed::identityFolder(const std::string& name)
{
    return buildFolder() / "codesign/identities" / name;
}

SigningIdentity SigningTestbed::identity(const std::filesystem::path& folder)
{
    return SigningIdentity::load(folder / "key.pem", folder / "chain.pem");
}

std::filesystem::path SigningTestbed::copyOfSample(const std::string& name) const
{
    auto copy = folder_ / name;
    // Overwriting lets a test reuse a name and still start from an unsigned file.
    std::filesystem::copy_file(QV_SAMPLE_PROGRAM, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

std::filesystem::path SigningTestbed::signedSample(const std::string& name, const std::filesystem::path& identityFolder,
                                                   const std::string& identifier, const nlohmann::json& entitlements) const
{
    auto copy = copyOfSample(name);
    Signer::sign(copy, identity(identityFolder), {identifier, CodeDirectory::runtimeFlag, entitlements});
    return copy;
}

ProgramResult runProgram(const std::vector<std::string>& arguments)
{
    try {
        const auto [status, output] = posix::Subprocess::readOutput({.arguments = arguments});
        // A program ended by a signal has no exit status and is reported as -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    } catch (const std::system_error&) {
        // As a shell answers a program it cannot run.
        return {127, ""};
    }
}

} // namespace platform::codesign::testing
