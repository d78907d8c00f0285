#include "app/services/BundleInfo.h"
#include "app/services/Links.h"
#include "app/services/OptionalDescription.h"

#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/BuildFolder.h"
#include "platform/testsupport/TemporaryFolder.h"
#include "security/QVSAXPCTrustedExecutables.h"
#include "qv/BuildSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace app {
namespace {

// Two local enums give description one rawValue overload that yields text and one that yields a
// number.
enum class Domain { userDomain, systemDomain };
const char* rawValue(Domain domain)
{
    return domain == Domain::userDomain ? "userDomain" : "systemDomain";
}

enum class Level { low = 1, high = 7 };
int rawValue(Level level)
{
    return static_cast<int>(level);
}

// An empty optional reads "(null)"; a set one reads its raw value, so Level::high, with raw value
// 7, reads "7".
TEST(OptionalDescriptionTest, ShowsTheRawValueOrNull)
{
    EXPECT_EQ(description(std::optional<Domain>()), "(null)");
    EXPECT_EQ(description(std::optional<Domain>(Domain::systemDomain)), "systemDomain");
    EXPECT_EQ(description(std::optional<Domain>(Domain::userDomain)), "userDomain");
    EXPECT_EQ(description(std::optional<Level>(Level::high)), "7");
}

TEST(LinksTest, FixedAddresses)
{
    const std::string site = qv::build::makerWebHost;
    // Each case holds a reference to the optional a link accessor hands back, not a copy of it.
    const struct {
        const std::optional<platform::Url>& url;
        std::string expected;
    } cases[] = {
        {loginPageURL(), "https://" + site + "/?ac=1&qvnorefresh=1"},
        {downloadPageURL(), "https://" + site + "/download"},
        {safariExtensionAppStorePageURL(), "https://apps.apple.com/us/app/quorvel-for-safari/id4817730295"},
        {privacyNoticeURL(), "https://www." + site + "/legal-center/privacy-notice"},
        {termsOfServiceURL(), "https://www." + site + "/legal-center/terms-of-service/personal"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.url) << c.expected;
        EXPECT_EQ(c.url->string(), c.expected);
        EXPECT_EQ(c.url->scheme(), "https");
    }
    EXPECT_EQ(loginPageURL()->query(), "ac=1&qvnorefresh=1");
    // Two calls give the same object, so the login link is made once and kept, not rebuilt on each
    // call.
    EXPECT_EQ(&loginPageURL(), &loginPageURL());
}

class BundleInfoTest : public ::testing::Test {
protected:
    /// A bundle folder whose info dictionary holds one entry (or none).
    platform::Bundle bundleWith(const std::string& key, std::optional<platform::PropertyList> value)
    {
        // The counter names each folder uniquely ("1.app", "2.app", ...), so no case reads another
        // case's Info.plist.
        const auto bundle = root_ / (std::to_string(++made_) + ".app");
        std::filesystem::create_directories(bundle / "Contents");
        platform::PropertyList info;
        // With no value the plist is written empty, which stands for a bundle lacking the key.
        if (value)
            info.set(key, *value);
        std::ofstream(bundle / "Contents" / "Info.plist") << info.toXml();
        return platform::Bundle(bundle);
    }

    platform::testing::TemporaryFolder root_;
    int made_ = 0;
};

TEST_F(BundleInfoTest, DisplayNameIsTheBundlesStringOrTheProductName)
{
    EXPECT_EQ(displayName(bundleWith("CFBundleDisplayName", "Installer X")), "Installer X");
    // A number under the display-name key, a missing key, and a string under a different key all
    // fall back to the product name.
    EXPECT_EQ(displayName(bundleWith("CFBundleDisplayName", 3)), "Quorvel Installer");
    EXPECT_EQ(displayName(bundleWith("CFBundleDisplayName", std::nullopt)), "Quorvel Installer");
    EXPECT_EQ(displayName(bundleWith("CFBundleName", "Not the display name")), "Quorvel Installer");
}

TEST(ApplicationInfoTest, TheBuiltBundleNamesTheApplicationAndItsDaemon)
{
    // Reads the real bundle from the build folder, so this test needs the application to have been
    // built first.
    const platform::Bundle bundle(platform::testing::buildFolder() / "app" / "QVInstallerApp.app");
    EXPECT_EQ(bundle.bundleIdentifier(), "com.quorvel.QVInstallerApp");
    ASSERT_TRUE(bundle.object("CFBundleShortVersionString"));
    EXPECT_EQ(*bundle.object("CFBundleShortVersionString")->string(), qv::build::version);
    EXPECT_EQ(*bundle.object("CFBundleShortVersionString")->string(), "1.0.0");
    EXPECT_EQ(displayName(bundle), "Quorvel Installer");
    ASSERT_TRUE(bundle.object("NSHumanReadableCopyright"));
    EXPECT_TRUE(bundle.object("NSHumanReadableCopyright")->string());
    ASSERT_TRUE(bundle.object("QVSegmentWriteKey"));
    EXPECT_TRUE(bundle.object("QVSegmentWriteKey")->string());

    const platform::PropertyList* executables = bundle.object("SMPrivilegedExecutables");
    ASSERT_TRUE(executables);
    // The privileged executables dictionary is keyed by the daemon's label; its value must be a
    // string.
    const platform::PropertyList* daemon = executables->find("com.quorvel.QVInstallerApp.qvinstallerd");
    ASSERT_TRUE(daemon && daemon->string());
    // Blessing checks the daemon against this text, and the connection to it demands the same.
    EXPECT_EQ(*daemon->string(), security::QVSAXPCTrustedExecutables::installerDaemon(
                                     security::QVSAXPCTrustedExecutables::BuildType::production)
                                     .codeRequirementString());
    // The requirement must pin the signing certificate's organizational unit to the build's team
    // identifier.
    EXPECT_NE(daemon->string()->find(std::string("certificate leaf[subject.OU] = ") + qv::build::teamIdentifier + " and"),
              std::string::npos);
}

} // namespace
} // namespace app
