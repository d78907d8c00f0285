/*
 * Checks the built tool's code signature with the signing tool named by QVCODESIGN_PATH. The
 * displayed signature must carry its identifier, the runtime flag, and the application identifier
 * entitlement prefixed with the build's team identifier. The signature must then verify with
 * status 0.
 */
#include "ProcessRun.h"
#include "TemporaryMachine.h"

#include "qv/BuildSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qvinstaller::testing {
namespace {

TEST(QVInstallerSignature, CarriesItsIdentifierHardenedRuntimeAndApplicationIdentifier)
{
    TemporaryMachine machine;
    // The trusted anchors are copied under a temporary platform root, the only variable given to
    // both runs of the signing tool.
    const auto anchors = machine.root() / "Library/Security/QVTrustedAnchors.pem";
    std::filesystem::create_directories(anchors.parent_path());
    std::filesystem::copy_file(QV_TRUSTED_ANCHORS_FILE, anchors);
    const std::map<std::string, std::string> environment{{"QV_PLATFORM_ROOT", machine.root().string()}};

    const auto shown = runProcess({QVCODESIGN_PATH, "--display", QVINSTALLER_PATH}, environment);
    EXPECT_NE(shown.out.find("Identifier=com.quorvel.QVInstallerApp.qvinstaller\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("(runtime)"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("<key>com.apple.application-identifier</key>"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("<string>" + std::string(qv::build::teamIdentifier)
                             + ".com.quorvel.QVInstallerApp.qvinstaller</string>"),
              std::string::npos)
        << shown.out;

    EXPECT_EQ(runProcess({QVCODESIGN_PATH, "--verify", QVINSTALLER_PATH}, environment).status, 0);
}

} // namespace
} // namespace qvinstaller::testing
