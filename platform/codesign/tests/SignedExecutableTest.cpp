/*
 * Signs copies of the sample program with the build's test identities inside a SigningTestbed,
 * then checks them end to end through checkRequirement and Verifier. Helpers read, rewrite and
 * patch the signed file in place, so a case can alter the program bytes, the code directory or the
 * trailer after signing. The table of wrongly signed files runs once for each of the two required
 * identifiers, and each case must map to one specific CodeSigningFailure.
 * CodeSigningCertificateRules adds identities that an external script generates once per suite,
 * for certificate shapes the build's identities do not cover.
 */
#include "RequirementTexts.h"
#include "SigningTestbed.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/RequirementCheck.h"
#include "platform/codesign/SignatureTrailer.h"
#include "platform/codesign/ReadableFile.h"
#include "platform/codesign/Verifier.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace platform::codesign {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::string readFile(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    // istreambuf_iterator reads raw bytes, zeros included, up to the end of the file.
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, before the caller
    // checks or runs the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void overwriteTrailer(const fs::path& file, const SignatureTrailer::Bytes& trailer)
{
    std::string bytes = readFile(file);
    // The trailer occupies the last trailer.size() bytes of the file, so it is overwritten in
    // place and the file length stays the same.
    bytes.replace(bytes.size() - trailer.size(), trailer.size(), reinterpret_cast<const char*>(trailer.data()), trailer.size());
    writeFile(file, bytes);
}

/// Replaces the first occurrence of `from` (which must be there) by `to`, of the same length.
void replaceOnce(const fs::path& file, const std::string& from, const std::string& to)
{
    std::string bytes = readFile(file);
    auto at = bytes.find(from);
    // An ASSERT in a void helper returns only from the helper and leaves the file unchanged; the
    // calling test goes on to its own expectation.
    ASSERT_NE(at, std::string::npos);
    // Because the length is kept, the trailer's recorded lengths still fit the file, and the check
    // reacts only to the changed content.
    bytes.replace(at, from.size(), to);
    writeFile(file, bytes);
}

// nullopt means the requirement was met, so comparing against an expected failure prints both
// sides on a mismatch. Other exception types propagate and fail the test.
std::optional<CodeSigningFailure> failureOfCheck(const fs::path& file, const std::string& requirement)
{
    try {
        checkRequirement(file, requirement);
        return std::nullopt;
    } catch (const CodeSigningError& error) {
        return error.failure();
    }
}

class CodeSigningVerification : public ::testing::Test {
protected:
    SigningTestbed testbed;
    // The identity folder used for the correctly signed files and for most rows of the table.
    fs::path developerId = SigningTestbed::identityFolder("developer-id");
};

TEST_F(CodeSigningVerification, CorrectlySignedExecutablesPassTheirProductionRequirement)
{
    for (const char* identifier : {applicationIdentifier, daemonIdentifier}) {
        auto file = testbed.signedSample("good", developerId, identifier);
        EXPECT_NO_THROW(checkRequirement(file, productionRequirement(identifier))) << identifier;
    }
    // Only the application is also checked against the authorized-clients requirement.
    auto application = testbed.signedSample("application", developerId, applicationIdentifier);
    EXPECT_NO_THROW(checkRequirement(application, authorizedClientsRequirement()));
}

TEST_F(CodeSigningVerification, WronglySignedExecutablesAreRefused)
{
    using Failure = CodeSigningFailure;
    struct Case {
        const char* name;
        const char* identity; // nullptr: left unsigned
        const char* identifier; // nullptr: the identifier the requirement names
        nlohmann::json entitlements;
        std::function<void(const fs::path&)> afterSigning;
        Failure expected;
    };
    // Used by rows that only need the file as signed.
    const auto nothing = [](const fs::path&) {};
    const auto none = nlohmann::json::object();
    // Rows that alter the file after signing map to distinct failures. An edited program byte
    // gives modifiedProgram, and an edited code directory gives invalidSignature. Truncation, a
    // junk trailer, or bytes appended after the trailer give notSigned, because the end of the
    // file no longer holds the magic. Lengths that reach past the file, or that fit but point into
    // program bytes, give malformedSignature. The loader-environment row expects refusal even
    // though its value is false.
    const Case cases[] = {
        {"unsigned", nullptr, nullptr, none, nothing, Failure::notSigned},
        {"chain to an untrusted anchor", "untrusted", nullptr, none, nothing, Failure::untrustedChain},
        {"another identifier", "developer-id", "com.quorvel.QVInstallerApp.qvinstaller", none, nothing, Failure::requirementNotSatisfied},
        {"another team", "other-team", nullptr, none, nothing, Failure::requirementNotSatisfied},
        {"development markers", "development", nullptr, none, nothing, Failure::requirementNotSatisfied},
        {"debugger entitlement", "developer-id", nullptr, {{"com.apple.security.get-task-allow", true}}, nothing, Failure::requirementNotSatisfied},
        {"library validation off", "developer-id", nullptr, {{"com.apple.security.cs.disable-library-validation", true}}, nothing, Failure::requirementNotSatisfied},
        {"loader environment allowed", "developer-id", nullptr, {{"com.apple.security.cs.allow-dyld-environment-variables", false}}, nothing, Failure::requirementNotSatisfied},
        {"one program byte changed", "developer-id", nullptr, none,
         [](const fs::path& f) { replaceOnce(f, "sample program ran", "sample program rAn"); }, Failure::modifiedProgram},
        {"identifier edited in the code directory", "developer-id", nullptr, none,
         [](const fs::path& f) { replaceOnce(f, "\"identifier\":\"com.quorvel", "\"identifier\":\"com.quorveL"); }, Failure::invalidSignature},
        {"trailer truncated", "developer-id", nullptr, none,
         [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 5); }, Failure::notSigned},
        {"garbage trailer", "developer-id", nullptr, none,
         [](const fs::path& f) { SignatureTrailer::Bytes junk; junk.fill(0x5a); overwriteTrailer(f, junk); }, Failure::notSigned},
        {"lengths outside the file", "developer-id", nullptr, none,
         [](const fs::path& f) { overwriteTrailer(f, SignatureTrailer::encode(fs::file_size(f), 100)); }, Failure::malformedSignature},
        {"lengths inside the program", "developer-id", nullptr, none,
         [](const fs::path& f) { overwriteTrailer(f, SignatureTrailer::encode(64, 64)); }, Failure::malformedSignature},
        {"program appended to", "developer-id", nullptr, none,
         [](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::app) << "tail"; }, Failure::notSigned},
    };
    // Every row runs against both production requirements. The identifier defaults to the required
    // one, so the row's deliberate difference is the only one.
    for (const char* requiredIdentifier : {applicationIdentifier, daemonIdentifier}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(requiredIdentifier) + ": " + c.name);
            std::string identifier = c.identifier ? c.identifier : requiredIdentifier;
            // Every row writes the same "wrong" path; copyOfSample overwrites it, so each row
            // starts from a fresh copy.
            auto file = c.identity ? testbed.signedSample("wrong", SigningTestbed::identityFolder(c.identity), identifier, c.entitlements)
                                   : testbed.copyOfSample("wrong");
            c.afterSigning(file);
            EXPECT_EQ(failureOfCheck(file, productionRequirement(requiredIdentifier)), c.expected);
        }
    }
}

TEST_F(CodeSigningVerification, DevelopmentRequirementAcceptsOnlyTheDevelopmentVariant)
{
    // The development variant combines the development identity with the debugger entitlement.
    auto development = testbed.signedSample("development", SigningTestbed::identityFolder("development"), daemonIdentifier,
                                            {{"com.apple.security.get-task-allow", true}});
    EXPECT_NO_THROW(checkRequirement(development, developmentRequirement(daemonIdentifier)));
    auto production = testbed.signedSample("production", developerId, daemonIdentifier);
    // The reverse also holds: a production-signed daemon does not satisfy the development
    // requirement.
    EXPECT_EQ(failureOfCheck(production, developmentRequirement(daemonIdentifier)), CodeSigningFailure::requirementNotSatisfied);
}

TEST_F(CodeSigningVerification, BuildSignsWithRuntimeFlagAndEntitlements)
{
    // checkRequirement throws on any failure, which fails this test before the build-time
    // signature's fields are inspected.
    checkRequirement(fs::path(QV_BUILD_SIGNED_SAMPLE), productionRequirement(daemonIdentifier));
    auto signature = Verifier::verify(fs::path(QV_BUILD_SIGNED_SAMPLE));
    EXPECT_EQ(signature.codeDirectory.flags, CodeDirectory::runtimeFlag);
    EXPECT_EQ(signature.codeDirectory.entitlements, nlohmann::json({{"com.example.sample", "signed by the build"}}));
    EXPECT_EQ(runProgram({QV_BUILD_SIGNED_SAMPLE}).output, "sample program ran\n");
}

TEST_F(CodeSigningVerification, SignedExecutableStillRuns)
{
    auto file = testbed.signedSample("runs", developerId, daemonIdentifier);
    auto result = runProgram({file.string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "sample program ran\n");
}

TEST_F(CodeSigningVerification, ResigningReplacesTheSignatureAndKeepsTheMode)
{
    auto file = testbed.copyOfSample("resigned");
    // Recorded so that, after two signings, programLength can be shown to still cover only the
    // unsigned bytes.
    auto unsignedSize = fs::file_size(file);
    ::chmod(file.c_str(), 0750);
    auto identity = SigningTestbed::identity(developerId);
    // Signs first with another identifier and no flags, so the second signing must replace both of
    // them.
    Signer::sign(file, identity, {"com.example.first"});
    auto onceSize = fs::file_size(file);
    Signer::sign(file, identity, {applicationIdentifier, CodeDirectory::runtimeFlag});

    auto signature = Verifier::verify(file);
    EXPECT_EQ(signature.codeDirectory.identifier, applicationIdentifier);
    EXPECT_EQ(signature.codeDirectory.flags, CodeDirectory::runtimeFlag);
    EXPECT_EQ(signature.codeDirectory.programLength, unsignedSize);
    // Within 64 bytes of the once-signed size: the old signature was replaced rather than kept
    // with a second one appended.
    EXPECT_NEAR(static_cast<double>(fs::file_size(file)), static_cast<double>(onceSize), 64.0);
    struct stat status {};
    ::stat(file.c_str(), &status);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    EXPECT_EQ(status.st_mode & 07777, 0750u);
    EXPECT_EQ(runProgram({file.string()}).status, 0);
}

TEST_F(CodeSigningVerification, ChecksAnOpenFileDescriptor)
{
    auto good = testbed.signedSample("good", developerId, applicationIdentifier);
    posix::UniqueFd descriptor = openReadable(good);
    // The check accepts a descriptor as well as a path.
    EXPECT_NO_THROW(checkRequirement(descriptor.get(), productionRequirement(applicationIdentifier)));
    try {
        checkRequirement(descriptor.get(), productionRequirement(daemonIdentifier));
        ADD_FAILURE() << "accepted the application as the daemon";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.domain(), "QVCodeSigningErrorDomain");
        EXPECT_EQ(error.code(), static_cast<long>(CodeSigningFailure::requirementNotSatisfied));
    }
}

TEST_F(CodeSigningVerification, MissingAnchorsTrustNothing)
{
    auto good = testbed.signedSample("good", developerId, applicationIdentifier);
    // Without the anchor file the failure is anchorsUnavailable, which is distinct from
    // untrustedChain.
    fs::remove(testbed.root() / "Library/Security/QVTrustedAnchors.pem");
    EXPECT_EQ(failureOfCheck(good, productionRequirement(applicationIdentifier)), CodeSigningFailure::anchorsUnavailable);
}

TEST_F(CodeSigningVerification, UnparsableRequirementFailsBeforeVerifying)
{
    auto unsignedFile = testbed.copyOfSample("unsigned");
    // The file is unsigned, yet the failure is requirementSyntax, so the requirement text is
    // parsed before the file is examined.
    EXPECT_EQ(failureOfCheck(unsignedFile, "anchor apple"), CodeSigningFailure::requirementSyntax);
}

// Identities made by the identity script for cases the build's identities do not cover.
class CodeSigningCertificateRules : public CodeSigningVerification {
protected:
    // Runs once before the suite's tests, and the generated identities are shared by all of them.
    // Each identity is chained to the developer-id anchor and uses the build's team identifier, so
    // only the requested option differs.
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<platform::testing::TemporaryFolder>();
        auto make = [](const std::string& name, const std::string& options) {
            std::string command = std::string(QV_IDENTITY_SCRIPT) + " --out " + (folder_->path() / name).string()
                + " --team " + qv::build::teamIdentifier + " --anchor " + SigningTestbed::identityFolder("developer-id").string()
                + " " + options;
            // An ASSERT inside the lambda returns only from the lambda, so the remaining
            // identities are still generated after one fails.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        };
        make("critical-markers", "--critical-markers");
        make("critical-unknown", "--critical-extension 1.3.6.1.4.1.99999.1");
        make("no-code-signing", "--no-code-signing-usage");
        // Puts the other team's OU before ours in the leaf's subject.
        make("two-teams", std::string("--first-ou ") + otherTeam);
    }
    // Releases the temporary folder, and the generated identities with it, after the suite's last
    // test.
    static void TearDownTestSuite() { folder_.reset(); }

    static fs::path made(const std::string& name) { return folder_->path() / name; }

    static constexpr const char* otherTeam = "Z9Y8X7W6V5";
    // Static, so the folder outlives each fixture instance and stays for the whole suite.
    static inline std::unique_ptr<platform::testing::TemporaryFolder> folder_;
};

TEST_F(CodeSigningCertificateRules, CriticalMarkersAreAcceptedOtherUnknownCriticalExtensionsAreNot)
{
    auto markers = testbed.signedSample("markers", made("critical-markers"), daemonIdentifier);
    EXPECT_NO_THROW(checkRequirement(markers, productionRequirement(daemonIdentifier)));
    auto unknown = testbed.signedSample("unknown", made("critical-unknown"), daemonIdentifier);
    // The marker extensions are accepted even when critical, while an unknown critical extension
    // gets its own failure instead of a general chain error.
    EXPECT_EQ(failureOfCheck(unknown, productionRequirement(daemonIdentifier)), CodeSigningFailure::unhandledCriticalExtension);
}

TEST_F(CodeSigningCertificateRules, LeafWithoutCodeSigningUsageIsRefused)
{
    auto file = testbed.signedSample("usage", made("no-code-signing"), daemonIdentifier);
    EXPECT_EQ(failureOfCheck(file, productionRequirement(daemonIdentifier)), CodeSigningFailure::missingCodeSigningUsage);
}

TEST_F(CodeSigningCertificateRules, LeafNamingTwoTeamsIsRefused)
{
    // The other team's OU comes first, so the signature claims that team while the leaf also names ours.
    auto file = testbed.signedSample("two-teams", made("two-teams"), daemonIdentifier);
    try {
        Verifier::verify(file);
        FAIL() << "a leaf with two OUs verified";
    } catch (const CodeSigningError& error) {
        // The message pins down why the chain was refused, since untrustedChain alone also covers
        // an unknown anchor.
        EXPECT_EQ(error.failure(), CodeSigningFailure::untrustedChain);
        EXPECT_EQ(error.message(), "signing certificate names more than one team (subject OU)");
    }
    EXPECT_EQ(failureOfCheck(file, productionRequirement(daemonIdentifier)), CodeSigningFailure::untrustedChain);
    // Even a requirement that names the other team is refused, because the leaf fails before any
    // requirement is evaluated.
    EXPECT_EQ(failureOfCheck(file, "certificate leaf[subject.OU] = " + std::string(otherTeam)), CodeSigningFailure::untrustedChain);
}

} // namespace
} // namespace platform::codesign
