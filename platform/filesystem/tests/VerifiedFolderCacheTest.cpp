/*
 * Checks when `VerifiedFolderCache` keeps or forgets a proof, using a cache of its own rather than
 * the shared one. A folder is kept the way a walk keeps it: opened, watched, stat'ed, then stored
 * with the generation `noticeChanges` answers. One change is then made per parameter, and the test
 * checks whether the folder is still proven after the next `noticeChanges`. Other tests check that
 * a proof tied to a stale generation is refused, and that storing beyond the capacity starts the
 * cache again.
 */
#include "platform/filesystem/VerifiedFolderCache.h"

#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace platform::filesystem {
namespace {

namespace fs = std::filesystem;

/// A kept folder "kept" with a sibling folder "other", watched and proven as a walk leaves them.
class VerifiedFolderCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "kept");
        fs::create_directories(folder / "other");
        keep(folder / "kept");
        // Watched before the stat and stored with a current generation, the folder must be proven
        // at once; every parameter starts from that.
        ASSERT_TRUE(cache.find(keptPath()).proven);
    }

    std::string keptPath() const { return (folder / "kept").string(); }

    void keep(const fs::path& path)
    {
        // `open` fails when `path` is not a folder, because of `O_DIRECTORY`.
        platform::posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Watching before `fstat` follows the cache's order, so that no change after the check can
        // go unnoticed.
        const auto watchedOn = cache.watch(fd.get());
        struct stat info {};
        ::fstat(fd.get(), &info);
        // The descriptor moves into the kept folder; the generation comes from a `noticeChanges`
        // taken just before storing.
        cache.store(path.string(), std::make_shared<const VerifiedFolderCache::Folder>(std::move(fd), info), watchedOn,
                    cache.noticeChanges());
    }

    bool stillProven()
    {
        // Changes are taken in only by `noticeChanges`, so without this call `find` would still
        // report the old proof.
        cache.noticeChanges();
        return cache.find(keptPath()).proven;
    }

    platform::testing::TemporaryFolder folder;
    VerifiedFolderCache cache;
};

struct Change {
    const char* name;
    // Whether the change leaves the kept folder proven.
    bool keepsProof;
    void (*make)(const fs::path& folder);
};

class VerifiedFolderChange : public VerifiedFolderCacheTest, public ::testing::WithParamInterface<Change> {};

TEST_P(VerifiedFolderChange, KeepsOrForgetsTheProof)
{
    // The change is made after `SetUp` proved the folder, so it must be noticed through the watch.
    GetParam().make(folder.path());
    EXPECT_EQ(stillProven(), GetParam().keepsProof);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, VerifiedFolderChange,
    ::testing::Values(
        Change{"Nothing", true, [](const fs::path&) {}},
        Change{"AFileWrittenAndRenamedInside", true,
               [](const fs::path& folder) {
                   // These entries are not named like any kept folder, so writing, renaming and
                   // removing them must not forget the proof.
                   std::ofstream(folder / "kept/.descriptor.1") << "{}";
                   fs::rename(folder / "kept/.descriptor.1", folder / "kept/descriptor");
                   fs::remove(folder / "kept/descriptor");
               }},
        Change{"ItsModeChanged", false, [](const fs::path& folder) { fs::permissions(folder / "kept", fs::perms::all); }},
        Change{"ItWasMovedAway", false, [](const fs::path& folder) { fs::rename(folder / "kept", folder / "moved"); }},
        Change{"AFolderNamedLikeItCameInside", false,
               [](const fs::path& folder) { fs::create_directory(folder / "kept/kept"); }},
        Change{"ItWasReplacedByALink", false,
               [](const fs::path& folder) {
                   // The move away already changes the kept folder itself; the link then puts a
                   // different folder under its path.
                   fs::rename(folder / "kept", folder / "moved");
                   fs::create_directory_symlink(folder / "other", folder / "kept");
               }}),
    [](const ::testing::TestParamInfo<Change>& change) { return std::string(change.param.name); });

TEST_F(VerifiedFolderCacheTest, AProofMadeBeforeAChangeNoticedMeanwhileIsNotKept)
{
    const std::uint64_t generation = cache.noticeChanges();
    // The change comes between taking `generation` and proving, as happens when another walk
    // notices a change meanwhile.
    fs::permissions(folder / "kept", fs::perms::all);
    cache.noticeChanges();
    // `noticeChanges` has forgotten proofs since `generation` was answered, so this stale proof is
    // refused.
    cache.markProven(keptPath(), generation);
    EXPECT_FALSE(cache.find(keptPath()).proven);

    // A generation taken after the change was noticed is accepted.
    cache.markProven(keptPath(), cache.noticeChanges());
    EXPECT_TRUE(cache.find(keptPath()).proven);
}

TEST_F(VerifiedFolderCacheTest, StartsAgainBeyondItsCapacityWithNothingProven)
{
    // Sixty-four new folders plus `kept` make 65 stores, one more than the capacity of 64.
    for (int i = 0; i < 64; ++i) {
        fs::create_directory(folder / std::to_string(i));
        keep(folder / std::to_string(i));
    }
    // Starting again dropped every earlier folder, `kept` among them.
    EXPECT_EQ(cache.find(keptPath()).folder, nullptr);
    // Watched on the queue that was dropped: kept, never proven.
    EXPECT_NE(cache.find((folder / "63").string()).folder, nullptr);
    // Folder `63` was watched before the cache started again, on the queue it then dropped.
    EXPECT_FALSE(cache.find((folder / "63").string()).proven);
    cache.markProven((folder / "63").string(), cache.noticeChanges());
    // Even an explicit proof cannot make a folder proven when it was not watched on the queue in
    // use.
    EXPECT_FALSE(cache.find((folder / "63").string()).proven);
}

} // namespace
} // namespace platform::filesystem
