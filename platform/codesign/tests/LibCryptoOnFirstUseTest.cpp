// The code-signing layer as the windowed application links it: libcrypto loaded by the first call
// into it, through the functions of LibCryptoOnFirstUse.cpp.

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/Verifier.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace platform::codesign {
namespace {

namespace fs = std::filesystem;

// The build folder the anchors and signing identities are taken from; QV_BUILD_DIR must name it.
const fs::path buildFolder = std::getenv("QV_BUILD_DIR");

// RTLD_NOLOAD returns a handle only if the library is already mapped and never loads it. The
// dlclose drops the reference that check took. With OpenSSL major version 3, the name checked is
// libcrypto.so.3.
bool libcryptoLoaded()
{
    const std::string soname = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
    void* library = ::dlopen(soname.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (library != nullptr)
        ::dlclose(library);
    return library != nullptr;
}

/// A platform root trusting one anchor, and a copy of the program the build signed.
class LibCryptoOnFirstUse : public ::testing::Test {
protected:
    // Copies the anchors into the temporary root and points QV_PLATFORM_ROOT there. Overwriting
    // lets one test switch anchors midway.
    void trust(const fs::path& anchors)
    {
        fs::create_directories(root_ / "Library/Security");
        fs::copy_file(anchors, root_ / "Library/Security/QVTrustedAnchors.pem", fs::copy_options::overwrite_existing);
        ::setenv("QV_PLATFORM_ROOT", root_.path().c_str(), 1);
    }
    // Unset so later tests do not inherit this fixture's root.
    void TearDown() override { ::unsetenv("QV_PLATFORM_ROOT"); }

    // Each call overwrites the copy, which undoes any change a test made to it.
    fs::path signedProgram() const
    {
        const fs::path copy = root_ / "program";
        fs::copy_file(QV_BUILD_SIGNED_SAMPLE, copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    platform::testing::TemporaryFolder root_;
};

// First in this file: the process has called nothing of libcrypto before it.
TEST_F(LibCryptoOnFirstUse, TheProgramStartsWithoutLibcryptoAndVerifiesASignatureThroughIt)
{
    // Depends on being the first test run in the process (see the comment above).
    EXPECT_FALSE(libcryptoLoaded());
    trust(buildFolder / "codesign/QVTrustedAnchors.pem");

    const VerifiedSignature signature = Verifier::verify(signedProgram());

    EXPECT_TRUE(libcryptoLoaded());
    EXPECT_EQ(signature.codeDirectory.identifier, "com.quorvel.QVInstallerApp.qvinstallerd");
    ASSERT_GE(signature.chain.size(), 2u);
    EXPECT_FALSE(signature.chain.front().subjectValues("OU").empty());
}

std::optional<CodeSigningFailure> failureOfVerifying(const fs::path& file)
{
    try {
        Verifier::verify(file);
        return std::nullopt;
    } catch (const CodeSigningError& error) {
        return error.failure();
    }
}

TEST_F(LibCryptoOnFirstUse, RefusesAnAlteredProgramAndAChainToAnotherAnchor)
{
    trust(buildFolder / "codesign/QVTrustedAnchors.pem");
    const fs::path altered = signedProgram();
    std::string bytes;
    {
        std::ifstream in(altered, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // One byte inside a known string is changed, keeping the length, so the trailer still parses
    // and only the program hash differs.
    const auto message = bytes.find("sample program ran");
    ASSERT_NE(message, std::string::npos);
    bytes[message] = 'S';
    std::ofstream(altered, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(failureOfVerifying(altered), CodeSigningFailure::modifiedProgram);

    // The same signed program under an anchor that did not issue its chain must fail at the chain
    // step.
    trust(buildFolder / "codesign/identities/untrusted/anchor.pem");
    EXPECT_EQ(failureOfVerifying(signedProgram()), CodeSigningFailure::untrustedChain);
}

// The analytics client encodes its key with OpenSSL too.
TEST_F(LibCryptoOnFirstUse, EncodesBase64)
{
    const std::string text = "write key:";
    unsigned char encoded[32] = {};
    // EVP_EncodeBlock writes four characters for each three bytes, padding with '='. The 10 bytes
    // here give 16 characters plus a terminating NUL, which fits in 32.
    const int length = EVP_EncodeBlock(encoded, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length)), "d3JpdGUga2V5Og==");
}

} // namespace
} // namespace platform::codesign
