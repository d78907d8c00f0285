/*
 * Tests that `TrustedFolderTree` compares paths by normalised components and refuses any path that
 * leaves its base. It also tests that during a `MachineFolderVisit` the tree keeps acting in the
 * folders it first opened, while walks after the visit refuse a link put in their place.
 */
#include "core/MachineFolderVisit.h"
#include "core/TrustedFolderTree.h"

#include "platform/foundation/Error.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace core {
namespace {

namespace fs = std::filesystem;

struct Containment {
    const char* path;
    const char* folder;
    bool within;
};

class PathContainment : public ::testing::TestWithParam<Containment> {};

TEST_P(PathContainment, ComparesNormalisedComponents)
{
    const Containment& containment = GetParam();
    EXPECT_EQ(TrustedFolderTree::isWithin(containment.path, containment.folder), containment.within)
        << containment.path << " in " << containment.folder;
}

// `..` is resolved before comparing, and at the top of the root it stays there. A name that only
// shares a prefix (`Lib`, `Library2`) is not contained, and a relative path is never within an
// absolute folder, nor is a climbing relative path within a relative one.
INSTANTIATE_TEST_SUITE_P(Paths, PathContainment,
                         ::testing::Values(Containment{"/r/Library/x", "/r/Library", true},
                                           Containment{"/r/Library", "/r/Library/", true},
                                           Containment{"/r/./Library//x/", "/r/Library", true},
                                           Containment{"/r/Library/a/../x", "/r/Library", true},
                                           Containment{"/r/Lib", "/r/Library", false},
                                           Containment{"/r/Library2/x", "/r/Library", false},
                                           Containment{"/r/Library/../etc/x", "/r/Library", false},
                                           Containment{"/../r/Library/x", "/r/Library", true},
                                           Containment{"r/Library/x", "/r/Library", false},
                                           Containment{"../Library/x", "Library", false}));

TEST(TrustedFolderTreeTest, RefusesPathsThatClimbOutOfTheBase)
{
    platform::testing::TemporaryFolder folder;
    const fs::path base = folder / "base";
    fs::create_directories(base / "inside");
    const TrustedFolderTree tree(base);

    // `createFile` answers a path that leaves the base with false, while `removeItem` throws
    // `EPERM`.
    EXPECT_FALSE(tree.createFile(base / "inside/../../outside", {'x'}, 0644));
    EXPECT_FALSE(fs::exists(folder / "outside"));
    try {
        tree.removeItem(base / "../base/inside/../../base");
        FAIL() << "removed outside the base";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.code(), EPERM);
    }
    EXPECT_TRUE(fs::exists(base / "inside"));
    // A `..` that stays inside the base is accepted.
    EXPECT_TRUE(tree.createFile(base / "inside/../kept", {'x'}, 0644));
    EXPECT_TRUE(fs::exists(base / "kept"));
}

// A visit works in the folders it located first, relative to their handles: a link put where one of
// them was is never followed, during the visit or after it.
TEST(TrustedFolderTreeTest, AVisitActsInTheFolderItLocatedAndLaterWalksRefuseTheLinkPutThere)
{
    platform::testing::TemporaryFolder folder;
    const fs::path base = folder / "base";
    fs::create_directories(base / "a/b");
    fs::create_directories(folder / "elsewhere");
    const TrustedFolderTree tree(base);
    {
        // The visit lasts for this block; while it lives, the tree works through the folder
        // handles it opened first.
        const MachineFolderVisit visit;
        ASSERT_TRUE(tree.createFile(base / "a/b/first", {'1'}, 0644));
        // After the first file is written, `b` is moved away and a link to `elsewhere` takes its
        // name; the calls that follow still act in the moved folder.
        fs::rename(base / "a/b", folder / "moved");
        fs::create_directory_symlink(folder / "elsewhere", base / "a/b");
        EXPECT_TRUE(tree.fileExists(base / "a/b/first"));
        EXPECT_TRUE(tree.createFile(base / "a/b/second", {'2'}, 0644));
        tree.removeItem(base / "a/b/first");
    }
    // Both results land in the moved folder and nothing reaches `elsewhere`.
    EXPECT_TRUE(fs::exists(folder / "moved/second"));
    EXPECT_FALSE(fs::exists(folder / "moved/first"));
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));

    // After the visit, the walk meets the link at `a/b` and refuses it, so the file is not found
    // and creating one fails.
    EXPECT_FALSE(tree.fileExists(base / "a/b/second"));
    EXPECT_FALSE(tree.createFile(base / "a/b/third", {'3'}, 0644));
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

} // namespace
} // namespace core
