/*
 * Checks the two browser-extension installations against the folders they resolve for each domain,
 * their descriptor file names and the exact JSON bytes they encode, and checks the decoding of the
 * descriptor record and its coding keys. The fixture points `HOME` and `QV_PLATFORM_ROOT` at fresh
 * temporary folders before each test, so every expected path is built from those two folders.
 */
#include "core/QVChromeBrowserExtensionInstallation.h"
#include "core/QVEdgeBrowserExtensionInstallation.h"

#include "platform/foundation/JsonDecoding.h"
#include "platform/foundation/JsonEncoder.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace core {
namespace {

class InstallationTest : public ::testing::Test {
protected:
    // Members, the installations included, are constructed before `SetUp` runs, so these
    // expectations hold only if the installations read both variables when called rather than when
    // built.
    void SetUp() override
    {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("QV_PLATFORM_ROOT", root.path().c_str(), 1);
    }

    platform::testing::TemporaryFolder home;
    platform::testing::TemporaryFolder root;
    QVChromeBrowserExtensionInstallation chrome;
    QVEdgeBrowserExtensionInstallation edge;
};

TEST_F(InstallationTest, FoldersPerDomain)
{
    EXPECT_EQ(chrome.configurationDirectory(userDomain),
              home / "Library/Application Support/Google/Chrome/External Extensions/");
    EXPECT_EQ(chrome.configurationDirectory(localDomain),
              root / "Library/Application Support/Google/Chrome/External Extensions/");
    EXPECT_EQ(edge.configurationDirectory(userDomain),
              home / "Library/Application Support/Microsoft Edge/External Extensions/");
    EXPECT_EQ(edge.configurationDirectory(localDomain),
              root / "Library/Application Support/Microsoft/Edge/External Extensions/");
    EXPECT_EQ(edge.configurationDirectory(systemDomain),
              root / "System/Library/Application Support/Microsoft/Edge/External Extensions/");
    // A mask with several bits takes the first folder, and Edge's user spelling only for exactly 1.
    EXPECT_EQ(edge.configurationDirectory(userDomain | localDomain),
              home / "Library/Application Support/Microsoft/Edge/External Extensions/");
}

TEST_F(InstallationTest, NoFolderForADomainWithoutApplicationSupport)
{
    // A domain with no folder gives `std::nullopt` rather than a path, and both 4 and the empty
    // mask 0 are such domains.
    EXPECT_EQ(chrome.configurationDirectory(4), std::nullopt);
    EXPECT_EQ(edge.configurationDirectory(0), std::nullopt);
}

TEST_F(InstallationTest, DescriptorNamesAndExactBytes)
{
    EXPECT_EQ(chrome.configurationFileName(), "kcpmhbfjegolnadikhbpcfmgajoeldnf.json");
    EXPECT_EQ(edge.configurationFileName(), "fgloabmhkedpicjnmaholbfkdepjgcin.json");
    // The encoder escapes each `/` as `\/`, so the expected strings carry those escapes byte for
    // byte.
    EXPECT_EQ(platform::encodeJson(chrome.defaultConfiguration()),
              R"({"external_update_url":"https:\/\/clients2.google.com\/service\/update2\/crx"})");
    EXPECT_EQ(platform::encodeJson(edge.defaultConfiguration()),
              R"({"external_update_url":"https:\/\/edge.microsoft.com\/extensionwebstorebase\/v1\/crx"})");
}

TEST(ConfigurationFileTest, DecodingIgnoresOtherMembersAndNeedsTheUrl)
{
    using Record = QVChromeBrowserExtensionInstallation::ConfigurationFile;
    // Members other than `external_update_url` are dropped without error, so extra keys in a
    // descriptor do not stop decoding.
    const auto decoded = Record::fromJson(platform::decodeJsonObject(R"({"external_update_url":"u","x":1})"));
    EXPECT_EQ(decoded.external_update_url, "u");
    // A missing member and a member of the wrong type both throw `platform::DecodingError`.
    EXPECT_THROW(Record::fromJson(platform::decodeJsonObject("{}")), platform::DecodingError);
    EXPECT_THROW(Record::fromJson(platform::decodeJsonObject(R"({"external_update_url":3})")), platform::DecodingError);
    // Round trip: encoding the default record and decoding it again gives an equal record.
    EXPECT_EQ(Record::fromJson(Record::defaultConfiguration().toJson()), Record::defaultConfiguration());
}

TEST(ConfigurationFileTest, CodingKeys)
{
    EXPECT_EQ(codingKey("external_update_url"), ExternalUpdateCodingKeys::external_update_url);
    // Key lookup is case-sensitive, and an integer key matches no key of this record.
    EXPECT_EQ(codingKey("External_update_url"), std::nullopt);
    EXPECT_EQ(codingKey(0), std::nullopt);
    EXPECT_EQ(stringValue(ExternalUpdateCodingKeys::external_update_url), "external_update_url");
}

} // namespace
} // namespace core
