/*
 * Tests the browser value type: how bundle identifiers map to cases, display names and
 * installations, its equality and hashing, and its fixed list of known browsers. It also tests the
 * installation-options bit set: its descriptions, its bit counts, its mapping from browsers and
 * its set operations.
 */
#include "core/QVBrowser.h"
#include "core/QVBrowserExtensionInstallationProtocol.h"
#include "core/QVInstallationOptions.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace core {
namespace {

struct IdentifierCase {
    std::string identifier;
    QVBrowser::Case expectedCase;
    std::string displayName;
    bool hasInstallation;
};

class QVBrowserIdentifierTest : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(QVBrowserIdentifierTest, MapsIdentifierToBrowserAndBack)
{
    const auto& c = GetParam();
    const auto browser = QVBrowser::fromBundleIdentifier(c.identifier);
    EXPECT_EQ(browser.browserCase(), c.expectedCase);
    EXPECT_EQ(browser.displayName(), c.displayName);
    EXPECT_EQ(browser.bundleIdentifier(), c.identifier);
    // Only the two cases that have an extension installation return a non-null pointer.
    EXPECT_EQ(browser.extensionInstallation() != nullptr, c.hasInstallation);
}

// Matching is exact: a change of case, a different suffix or a leading space falls to `other`,
// whose display name repeats the identifier verbatim, an empty one included.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, QVBrowserIdentifierTest,
    ::testing::Values(IdentifierCase{"com.google.Chrome", QVBrowser::Case::chrome, "Chrome", true},
                      IdentifierCase{"com.microsoft.edgemac", QVBrowser::Case::edge, "Edge", true},
                      IdentifierCase{"org.mozilla.firefox", QVBrowser::Case::firefox, "Firefox", false},
                      IdentifierCase{"com.apple.Safari", QVBrowser::Case::safari, "Safari", false},
                      IdentifierCase{"com.google.chrome", QVBrowser::Case::other, "Other - 'com.google.chrome'", false},
                      IdentifierCase{"com.microsoft.edge", QVBrowser::Case::other, "Other - 'com.microsoft.edge'", false},
                      IdentifierCase{" com.apple.Safari", QVBrowser::Case::other, "Other - ' com.apple.Safari'", false},
                      IdentifierCase{"", QVBrowser::Case::other, "Other - ''", false}));

TEST(QVBrowserTest, EqualityAndHashing)
{
    EXPECT_EQ(QVBrowser::other("a"), QVBrowser::other("a"));
    EXPECT_NE(QVBrowser::other("a"), QVBrowser::other("A"));
    // An `other` carrying a known identifier differs from the known case, although
    // `fromBundleIdentifier` of that same string gives the known case.
    EXPECT_NE(QVBrowser::other("com.google.Chrome"), QVBrowser::chrome());
    EXPECT_EQ(QVBrowser::other("x").hash(), QVBrowser::other("x").hash());

    // Four insertions leave two elements: `chrome()` and the parsed identifier are one, and the
    // two `other("x")` values are the other.
    const std::unordered_set<QVBrowser> set{QVBrowser::chrome(), QVBrowser::other("x"), QVBrowser::other("x"),
                                            QVBrowser::fromBundleIdentifier("com.google.Chrome")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(QVBrowserTest, KnownBrowsersInTheirFixedOrder)
{
    const auto& known = QVBrowser::knownBrowsers();
    const std::vector<QVBrowser> expected{QVBrowser::chrome(), QVBrowser::edge(), QVBrowser::firefox(),
                                          QVBrowser::safari()};
    EXPECT_EQ(known, expected);
    // The same address on every call shows that the list is one stored object.
    EXPECT_EQ(&known, &QVBrowser::knownBrowsers());
}

TEST(QVBrowserTest, InstallationsAreTheBrowsersOwn)
{
    // Each installation reports its own type name.
    EXPECT_EQ(QVBrowser::chrome().extensionInstallation()->typeName(), "QVChromeBrowserExtensionInstallation");
    EXPECT_EQ(QVBrowser::edge().extensionInstallation()->typeName(), "QVEdgeBrowserExtensionInstallation");
}

struct OptionsCase {
    std::int64_t raw;
    std::string description;
    int count;
};

class QVInstallationOptionsDescriptionTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(QVInstallationOptionsDescriptionTest, DescribesNamedBitsAndCountsAllBits)
{
    const QVInstallationOptions options(GetParam().raw);
    // The description names only the named bits, while the count counts every set bit.
    EXPECT_EQ(options.description(), GetParam().description);
    EXPECT_EQ(options.count(), GetParam().count);
}

// Since 3 is chrome and edge and 5 is Chrome and Firefox, the named bits are 1, 2 and 4; 8 sets an
// unnamed bit, so it has an empty description and a count of 1, and -1 sets all 64 bits but names
// three.
INSTANTIATE_TEST_SUITE_P(Descriptions, QVInstallationOptionsDescriptionTest,
                         ::testing::Values(OptionsCase{0, "", 0}, OptionsCase{5, "Chrome, Firefox", 2},
                                           OptionsCase{7, "Chrome, Edge, Firefox", 3}, OptionsCase{8, "", 1},
                                           OptionsCase{15, "Chrome, Edge, Firefox", 4},
                                           OptionsCase{-1, "Chrome, Edge, Firefox", 64}));

TEST(QVInstallationOptionsTest, BrowsersMapToTheirBits)
{
    EXPECT_EQ(QVInstallationOptions::fromBrowser(QVBrowser::chrome()), QVInstallationOptions::chrome);
    EXPECT_EQ(QVInstallationOptions::fromBrowser(QVBrowser::edge()), QVInstallationOptions::edge);
    EXPECT_EQ(QVInstallationOptions::fromBrowser(QVBrowser::firefox()), QVInstallationOptions::firefox);
    // Safari has no bit, so `fromBrowser` gives `std::nullopt`, and even the set with all 64 bits
    // does not contain it.
    EXPECT_EQ(QVInstallationOptions::fromBrowser(QVBrowser::safari()), std::nullopt);
    EXPECT_EQ(QVInstallationOptions::fromBrowser(QVBrowser::other("x")), std::nullopt);

    const QVInstallationOptions everything(-1);
    EXPECT_FALSE(everything.contains(QVBrowser::safari()));
    EXPECT_TRUE(everything.contains(QVBrowser::edge()));
    EXPECT_FALSE(QVInstallationOptions::chrome.contains(QVBrowser::edge()));
}

TEST(QVInstallationOptionsTest, SetAlgebra)
{
    using O = QVInstallationOptions;
    const O chromeAndEdge{O::chrome, O::edge};
    EXPECT_EQ(chromeAndEdge.rawValue(), 3);
    EXPECT_EQ(O{}.rawValue(), 0);
    EXPECT_TRUE(O{}.isEmpty());
    EXPECT_EQ((chromeAndEdge | O::firefox), O::all);
    EXPECT_EQ((chromeAndEdge & O::edge), O::edge);
    // With three named bits, `all` is chrome, edge and firefox, so an xor with `all` leaves the
    // bit missing from the operand.
    EXPECT_EQ((chromeAndEdge ^ O::all), O::firefox);
    EXPECT_EQ((O::all - O::edge), (O{O::chrome, O::firefox}));
    EXPECT_TRUE(chromeAndEdge.isSubset(O::all));
    EXPECT_TRUE(O::all.isSuperset(chromeAndEdge));
    EXPECT_TRUE(chromeAndEdge.isDisjoint(O::firefox));
    EXPECT_TRUE(O::all.contains(chromeAndEdge));
    EXPECT_FALSE(chromeAndEdge.contains(O::all));

    O options;
    // Insertion and removal change the set in place; removing firefox leaves chrome alone.
    options.insert(O::firefox);
    options.insert(O::chrome);
    options.remove(O::firefox);
    EXPECT_EQ(options, O::chrome);
}

} // namespace
} // namespace core
