/*
 * Runs the built qvcodesign program as a subprocess against copies of sample programs in a
 * temporary testbed. The fixture prepends the tool path to each argument list, and it builds sign
 * invocations from the key.pem and chain.pem of the current identity folder. Tests check exit
 * statuses and the text that --display prints. One test swaps in a generated identity before
 * signing.
 */
#include "platform/codesign/tests/RequirementTexts.h"
#include "platform/codesign/tests/SigningTestbed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace qvcodesign {
namespace {

using namespace platform::codesign::testing;
namespace fs = std::filesystem;

// A dictionary holding one string and one boolean entitlement, used to check that both kinds
// survive signing and reappear in the XML that --display prints.
constexpr const char* entitlementsPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>com.apple.application-identifier</key>
	<string>QV4R3L7T9K.com.quorvel.QVInstallerApp.qvinstallerd</string>
	<key>com.example.enabled</key>
	<true/>
</dict>
</plist>
)";

class CodeSigningTool : public ::testing::Test {
protected:
    // Supplies the scratch folder and the sample copies that every test uses.
    SigningTestbed testbed;
    // Not const, so a test can point sign at another identity folder before calling it.
    fs::path identity = SigningTestbed::identityFolder("developer-id");

    ProgramResult tool(std::vector<std::string> arguments) const
    {
        // The program path goes first, so runProgram receives a full argv.
        arguments.insert(arguments.begin(), QV_CODESIGN_TOOL);
        return runProgram(arguments);
    }

    fs::path writeEntitlements(const std::string& text) const
    {
        // Every call writes the same path, so a later call replaces the earlier text.
        auto file = testbed.root() / "entitlements.plist";
        std::ofstream(file) << text;
        return file;
    }

    // Extra arguments go before the file, which the tool takes as its positional argument.
    ProgramResult sign(const fs::path& file, const std::string& identifier, std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> arguments = {"--sign", "--key", (identity / "key.pem").string(), "--chain",
                                              (identity / "chain.pem").string(), "--identifier", identifier};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(file.string());
        return tool(arguments);
    }
};

TEST_F(CodeSigningTool, SignsWithEntitlementsAndDisplaysTheSignature)
{
    auto file = testbed.copyOfSample("daemon");
    auto entitlements = writeEntitlements(entitlementsPlist);
    // --options runtime is expected to show as Flags=0x10000(runtime) in the display below.
    ASSERT_EQ(sign(file, daemonIdentifier, {"--options", "runtime", "--entitlements", entitlements.string()}).status, 0);

    auto shown = tool({"--display", file.string()});
    EXPECT_EQ(shown.status, 0);
    const std::string team = qv::build::teamIdentifier;
    for (const std::string& line : {"Identifier=" + std::string(daemonIdentifier), "TeamIdentifier=" + team,
                                    std::string("Flags=0x10000(runtime)"), std::string("Signature=valid"),
                                    "<string>" + team + ".com.quorvel.QVInstallerApp.qvinstallerd</string>",
                                    std::string("<key>com.example.enabled</key>")})
        EXPECT_NE(shown.output.find(line), std::string::npos) << line << "\n" << shown.output;
    // The signer comes first, its anchor last.
    auto leaf = shown.output.find("Authority=CN=QV Development Application");
    auto anchor = shown.output.find("Authority=CN=QV Development Root CA");
    EXPECT_NE(leaf, std::string::npos);
    EXPECT_LT(leaf, anchor);
    // The signed sample must still run and exit with 0.
    EXPECT_EQ(runProgram({file.string()}).status, 0);
}

TEST_F(CodeSigningTool, VerifyAnswersWithItsExitStatus)
{
    auto file = testbed.copyOfSample("application");
    ASSERT_EQ(sign(file, applicationIdentifier, {"--options", "runtime"}).status, 0);
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // Status 1 is the tool's failure status. A requirement naming the other identifier, one asking
    // for another anchor, and the unsigned sample all fail --verify, and --display fails on the
    // unsigned sample too.
    const Case cases[] = {
        {{"--verify", file.string()}, 0},
        {{"--verify", file.string(), "-R", productionRequirement(applicationIdentifier)}, 0},
        {{"--verify", file.string(), "-R", productionRequirement(daemonIdentifier)}, 1},
        {{"--verify", file.string(), "-R", "anchor apple"}, 1},
        {{"--verify", QV_SAMPLE_PROGRAM}, 1},
        {{"--display", QV_SAMPLE_PROGRAM}, 1},
    };
    // The last argument labels the case when an expectation fails.
    for (const auto& c : cases) {
        auto result = tool(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments.back();
    }
}

TEST_F(CodeSigningTool, DisplayAndVerifyRefuseALeafNamingTwoTeams)
{
    // A team other than the build's, placed by the identity script in the first OU of the leaf.
    const std::string otherTeam = "Z9Y8X7W6V5";
    const fs::path twoTeams = testbed.root() / "two-teams";
    const std::string command = std::string(QV_IDENTITY_SCRIPT) + " --out " + twoTeams.string() + " --team "
        + qv::build::teamIdentifier + " --first-ou " + otherTeam + " --anchor " + identity.string();
    // The script writes an identity into twoTeams, issued under the developer-id folder as anchor.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    identity = twoTeams;
    auto file = testbed.copyOfSample("daemon");
    ASSERT_EQ(sign(file, daemonIdentifier, {"--options", "runtime"}).status, 0);

    auto shown = tool({"--display", file.string()});
    // Display prints the team it read and then refuses the signature, so Signature=valid must be
    // absent.
    EXPECT_EQ(shown.status, 1);
    EXPECT_NE(shown.output.find("TeamIdentifier=" + otherTeam + "\n"), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("Signature=valid"), std::string::npos) << shown.output;
    // Verification fails for each requirement, whichever team it names.
    for (const std::string& requirement : {productionRequirement(daemonIdentifier),
                                           "certificate leaf[subject.OU] = " + std::string(qv::build::teamIdentifier),
                                           "certificate leaf[subject.OU] = " + otherTeam})
        EXPECT_EQ(tool({"--verify", file.string(), "-R", requirement}).status, 1) << requirement;
}

TEST_F(CodeSigningTool, RefusesToSignWithoutAWholeIdentityOrWithBadEntitlements)
{
    // Each refusal below must leave the sample untouched, checked by comparing its size at the
    // end.
    auto file = testbed.copyOfSample("tool");
    auto before = fs::file_size(file);
    // No --key or --chain, so main refuses before signing.
    EXPECT_NE(tool({"--sign", "--identifier", "com.example", file.string()}).status, 0);
    // A property list whose root is an array rather than a dictionary.
    auto notADictionary = writeEntitlements(R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)");
    EXPECT_NE(sign(file, "com.example", {"--entitlements", notADictionary.string()}).status, 0);
    // "library" is not an allowed --options value, so parsing fails.
    EXPECT_NE(sign(file, "com.example", {"--options", "library"}).status, 0);
    EXPECT_EQ(fs::file_size(file), before);
}

} // namespace
} // namespace qvcodesign
