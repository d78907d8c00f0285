#include "SigningTestbed.h"

#include "platform/codesign/CodeDirectory.h"
#include "platform/codesign/VerificationCache.h"
#include "platform/testsupport/BuildFolder.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::codesign::testing {

using platform::testing::buildFolder;

SigningTestbed::SigningTestbed()
{
    std::filesystem::create_directories(folder_ / "Library/Security");
    std::filesystem::copy_file(buildFolder() / "codesign/QVTrustedAnchors.pem", folder_ / "Library/Security/QVTrustedAnchors.pem");
    ::setenv("QV_PLATFORM_ROOT", folder_.path().c_str(), 1);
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
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace platform::codesign::testing
