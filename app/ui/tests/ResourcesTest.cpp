/*
 * Tests the resource bundle that localization keys, image constants and colour constants read
 * from. Each test first makes sure a Qt application object exists. The tests check that every key
 * has its own non-empty English text, that missing keys and empty bundles fall back to the key or
 * to nothing, and that installed translations serve qtTrId. They also check that every image and
 * colour constant names an asset of the test's own bundle, and that resources compare equal by
 * bundle object, not by folder.
 */
#include "app/ui/ColorResource.h"
#include "app/ui/ImageResource.h"
#include "app/ui/LocalizationKey.h"

#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace app {
namespace {

// Pictures are decoded by Qt's image plugins, which want the application object.
void ensureApplication()
{
    // Static, so the application is made on the first call only and lives until the process ends;
    // Qt needs argc and argv to stay valid as long as it does.
    static int argc = 1;
    static char name[] = "qvappui_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
};

TEST_F(ResourcesTest, EveryKeyHasItsOwnEnglishText)
{
    std::set<std::string> seen;
    // A raw key used twice is caught when set insertion returns false for its second use.
    for (const auto key : allLocalizationKeys) {
        const std::string raw = rawValue(key);
        EXPECT_TRUE(seen.insert(raw).second) << raw << " is used twice";
        const QString text = localizedString(key);
        EXPECT_FALSE(text.isEmpty()) << raw;
        // Text equal to the raw key is the fallback for a key with no text, so it counts as
        // missing.
        EXPECT_NE(text, QString::fromStdString(raw)) << raw << " has no text";
    }
}

TEST_F(ResourcesTest, AKeyWithoutTextShowsTheKey)
{
    EXPECT_EQ(ResourceBundle::forCode()->localizedString("no_such_key"), "no_such_key");
}

TEST_F(ResourcesTest, InstalledTranslationsServeQtsIdBasedLookup)
{
    // Installing a second time must also succeed.
    EXPECT_TRUE(ResourceBundle::forCode()->installTranslations());
    EXPECT_TRUE(ResourceBundle::forCode()->installTranslations());
    // Once installed, Qt's id lookup gives the same text as the bundle, and an unknown id falls
    // back to itself.
    EXPECT_EQ(qtTrId("all_set"), localizedString(LocalizationKey::allSet));
    EXPECT_EQ(qtTrId("no_such_key"), "no_such_key");
}

TEST_F(ResourcesTest, TheContinueDialogMessageTakesTheSelectedAndTheRemovedBrowsers)
{
    // The first argument is the selected browsers and the second the removed one; the message must
    // keep that order and leave no % placeholder unfilled.
    const QString message = localizedString(LocalizationKey::dialogMessage).arg("Edge, Firefox", "Chrome");
    EXPECT_TRUE(message.contains("Edge, Firefox")) << message.toStdString();
    EXPECT_TRUE(message.contains("Chrome")) << message.toStdString();
    EXPECT_LT(message.indexOf("Edge, Firefox"), message.indexOf("Chrome")) << message.toStdString();
    EXPECT_FALSE(message.contains('%')) << message.toStdString();
}

TEST_F(ResourcesTest, LinkTextsOccurInTheSentencesThatCarryThem)
{
    const struct {
        LocalizationKey sentence;
        LocalizationKey link;
    } cases[] = {
        {LocalizationKey::noInstallationOptionsAvailable, LocalizationKey::noInstallationOptionsAvailableLink},
        {LocalizationKey::termsOfServiceAgreement, LocalizationKey::termsOfServiceLink},
        {LocalizationKey::termsOfServiceAgreement, LocalizationKey::privacyNoticeLink},
    };
    // linkedText links only text it finds, so a link text missing from its sentence would never
    // become a link.
    for (const auto& c : cases)
        EXPECT_TRUE(localizedString(c.sentence).contains(localizedString(c.link))) << rawValue(c.link);
}

TEST_F(ResourcesTest, EveryImageConstantNamesAPictureOfTheBundle)
{
    const struct {
        const ImageResource& image;
        const char* name;
    } cases[] = {
        {ImageResource::badgeAccount(), "BadgeAccount"},
        {ImageResource::badgeInformation(), "BadgeInformation"},
        {ImageResource::chrome(), "Chrome"},
        {ImageResource::desktop(), "Desktop"},
        {ImageResource::edge(), "Edge"},
        {ImageResource::error(), "Error"},
        {ImageResource::externalLink(), "ExternalLink"},
        {ImageResource::firefox(), "Firefox"},
        {ImageResource::hourglass(), "Hourglass"},
        {ImageResource::popoverTip(), "PopoverTip"},
        {ImageResource::safari(), "Safari"},
        {ImageResource::splashScreenLogo(), "SplashScreenLogo"},
        {ImageResource::vaultWithItems(), "VaultWithItems"},
    };
    // Each image must decode, which needs the application object, and must come from a qrc path
    // that exists.
    for (const auto& c : cases) {
        EXPECT_EQ(c.image.name(), c.name);
        EXPECT_EQ(c.image.bundle(), ResourceBundle::forCode()) << c.name;
        EXPECT_FALSE(c.image.image().isNull()) << c.name;
        // ASSERT ends the test at a non-qrc URL, because the existence check below builds a
        // resource path from it.
        ASSERT_EQ(c.image.url().scheme(), "qrc") << c.name;
        EXPECT_TRUE(QFile::exists(":" + c.image.url().path())) << c.name;
    }
}

TEST_F(ResourcesTest, EveryColourConstantHasALightAndADarkValue)
{
    const struct {
        const ColorResource& color;
        const char* name;
    } cases[] = {
        {ColorResource::background(), "Background"},
        {ColorResource::backgroundInverted(), "BackgroundInverted"},
        {ColorResource::badgeInformationBackground(), "BadgeInformationBackground"},
        {ColorResource::badgeInformationForeground(), "BadgeInformationForeground"},
        {ColorResource::badgeNeutralBackground(), "BadgeNeutralBackground"},
        {ColorResource::badgeNeutralForeground(), "BadgeNeutralForeground"},
        {ColorResource::borderDanger(), "BorderDanger"},
        {ColorResource::borderHoverShadow(), "BorderHoverShadow"},
        {ColorResource::borderInfo(), "BorderInfo"},
        {ColorResource::borderInteractive(), "BorderInteractive"},
        {ColorResource::borderSecondary(), "BorderSecondary"},
        {ColorResource::borderTertiary(), "BorderTertiary"},
        {ColorResource::contentDisabled(), "ContentDisabled"},
        {ColorResource::contentInverted(), "ContentInverted"},
        {ColorResource::contentSecondary(), "ContentSecondary"},
        {ColorResource::primaryButtonBackgroundDisabled(), "PrimaryButtonBackgroundDisabled"},
        {ColorResource::primaryButtonBackgroundHover(), "PrimaryButtonBackgroundHover"},
        {ColorResource::primaryButtonBackgroundIdle(), "PrimaryButtonBackgroundIdle"},
        {ColorResource::primaryButtonBackgroundPressed(), "PrimaryButtonBackgroundPressed"},
        {ColorResource::primaryButtonLabel(), "PrimaryButtonLabel"},
        {ColorResource::secondaryButtonBackgroundHover(), "SecondaryButtonBackgroundHover"},
        {ColorResource::secondaryButtonBackgroundIdle(), "SecondaryButtonBackgroundIdle"},
        {ColorResource::secondaryButtonBackgroundPressed(), "SecondaryButtonBackgroundPressed"},
        {ColorResource::secondaryButtonLabel(), "SecondaryButtonLabel"},
    };
    // Every colour needs a valid value in both appearances; background is also pinned to white in
    // light and must differ in dark.
    for (const auto& c : cases) {
        EXPECT_EQ(c.color.name(), c.name);
        EXPECT_EQ(c.color.bundle(), ResourceBundle::forCode()) << c.name;
        EXPECT_TRUE(c.color.color(ResourceBundle::Appearance::light).isValid()) << c.name;
        EXPECT_TRUE(c.color.color(ResourceBundle::Appearance::dark).isValid()) << c.name;
    }
    EXPECT_EQ(ColorResource::background().color(ResourceBundle::Appearance::light), QColor("#FFFFFF"));
    EXPECT_NE(ColorResource::background().color(ResourceBundle::Appearance::light),
              ColorResource::background().color(ResourceBundle::Appearance::dark));
}

TEST_F(ResourcesTest, TheResourceBundleIsTheBundleAroundTheCode)
{
    // forCode returns the same object on every call, and its folder is the test application's
    // bundle.
    EXPECT_EQ(ResourceBundle::forCode()->bundlePath().filename(), "QVInstallerAppTests.app");
    EXPECT_EQ(ResourceBundle::forCode().get(), ResourceBundle::forCode().get());
}

TEST_F(ResourcesTest, ImagesAreEqualByNameAndBundleObject)
{
    // A second bundle object over the same folder, used to show that equality compares bundle
    // objects, not paths.
    const auto sameFolder = std::make_shared<const ResourceBundle>(ResourceBundle::forCode()->bundlePath());
    const ImageResource vault("VaultWithItems", ResourceBundle::forCode());
    EXPECT_EQ(vault, ImageResource::vaultWithItems());
    EXPECT_EQ(std::hash<ImageResource>{}(vault), std::hash<ImageResource>{}(ImageResource::vaultWithItems()));
    // Same name and same folder but a different bundle object, so the two are not equal.
    EXPECT_NE(ImageResource("VaultWithItems", sameFolder), ImageResource::vaultWithItems());
    EXPECT_NE(ImageResource::desktop(), ImageResource::vaultWithItems());
    // Another bundle object serves its own copy of the same assets.
    EXPECT_FALSE(ImageResource("VaultWithItems", sameFolder).image().isNull());
}

TEST_F(ResourcesTest, ABundleWithoutResourcesGivesNothing)
{
    // A path under the temporary folder that is expected not to exist, giving a bundle with no
    // assets.
    const auto empty = std::make_shared<const ResourceBundle>(std::filesystem::temp_directory_path() / "qv-no-such.app");
    EXPECT_TRUE(ImageResource("Chrome", empty).image().isNull());
    EXPECT_FALSE(ColorResource("Background", empty).color(ResourceBundle::Appearance::light).isValid());
    EXPECT_EQ(empty->localizedString("all_set"), "all_set");
    // Missing names in a real bundle behave as in an empty one: a null image and no colour.
    EXPECT_TRUE(ImageResource::chrome().bundle()->image("NoSuchImage").isNull());
    EXPECT_EQ(ResourceBundle::forCode()->color("NoSuchColour", ResourceBundle::Appearance::dark), std::nullopt);
}

} // namespace
} // namespace app
