/*
 * Checks that a `TrustedFolderWalker` reaches `a/b`, or refuses it, as each of three trust
 * policies requires. `SetUp` builds root's folders `a/b` (mode 0755) below a temporary base, and
 * each planting then disturbs them in one way. A policy must either reach `a/b` or throw a
 * `FolderRefusal` with the expected reason, errno and folder. Each planting also runs after a
 * first walk through the untouched folders, so a policy that keeps proofs from an earlier walk
 * must still see the change. Other tests check that missing folders are made with the requested
 * mode whatever the umask, and that a path climbing out of the walker's base is refused.
 */
#include "platform/filesystem/TrustedFolderWalker.h"

#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace platform::filesystem {
namespace {

namespace fs = std::filesystem;

using Reason = FolderRefusal::Reason;

// A user id other than root, given to folders and links that the policies must count as belonging
// to another user.
constexpr uid_t otherUser = 65534;

/// What a walk to `a/b` comes to: reached, or refused at a folder (relative to the test's base).
struct Outcome {
    // Empty when the walk must reach `a/b`; otherwise the refusal reason it must throw.
    std::optional<Reason> reason;
    // The errno the refusal must carry; `expect` ignores it when the outcome is reached.
    int code = 0;
    // Folder of the refusal relative to the base, compared as `base_ / folder`; an empty string
    // stands for the base itself.
    const char* folder = "";
};

// Value-initialised with no reason, so `expect` fails if any refusal is thrown.
constexpr Outcome reached{};

// `constexpr`, so plantings can build their expected outcomes inline in the parameter list.
constexpr Outcome refused(Reason reason, int code, const char* folder)
{
    return Outcome{reason, code, folder};
}

/// A change to the folders `a/b` (root's, mode 0755) below the base, and what each policy makes of it.
struct Planting {
    // Also the test's name suffix, through the name generator of `INSTANTIATE_TEST_SUITE_P`.
    const char* name;
    // Runs after `SetUp` has made `a/b`, so it may move, replace or re-mode those folders.
    void (*plant)(const fs::path& base);
    // The outcome expected under `machineFolderTrust`.
    Outcome machine;
    // The outcome expected under `serviceFolderTrust`.
    Outcome service;
    // The outcome expected under `serviceSocketFolderTrust`.
    Outcome serviceSocket;
};

/// A planting that puts root's link at `a/b`: the machine folders refuse any link and the socket
/// folder opens `a/b` itself, which is no folder; the service folders follow it, to `service`.
Planting rootsLinkAtFolder(const char* name, void (*plant)(const fs::path& base), Outcome service)
{
    // Only the service outcome differs between link plantings. The other two are fixed:
    // `link`/ELOOP at `a/b`, and `unreachable`/ENOTDIR at `a/b`.
    return Planting{name, plant, refused(Reason::link, ELOOP, "a/b"), service, refused(Reason::unreachable, ENOTDIR, "a/b")};
}

// The moved folder keeps its owner and mode at `target`, and the new link is root's because the
// planted tests run only as root.
void replaceByRootsLink(const fs::path& folder, const fs::path& target)
{
    // The rename must come first so the old name is free for the link.
    fs::rename(folder, target);
    fs::create_directory_symlink(target, folder);
}

/// Makes `link`, leading to `target`, owned by `owner`.
void link(const fs::path& link, const fs::path& target, uid_t owner)
{
    // The standard call takes the target first and the link second.
    fs::create_directory_symlink(target, link);
    ::lchown(link.c_str(), owner, owner);
}

/// Puts root's link at `a/b` leading to `target`, the folder it replaces kept as `real`.
void replaceFolderByRootsLinkTo(const fs::path& base, const fs::path& target)
{
    // A relative `target` resolves from the link's folder `a`. For example `"../real"` leads to
    // `base/real`, and `"b"` leads back to `a/b` itself.
    fs::rename(base / "a/b", base / "real");
    link(base / "a/b", target, 0);
}

// Each test gets a fresh `base_`, so plantings never see one another's changes.
class PlantedFolder : public ::testing::TestWithParam<Planting> {
protected:
    void SetUp() override
    {
        // Without root the folders made here would not be root's, and no policy would reach them.
        if (::geteuid() != 0)
            GTEST_SKIP() << "the policies trust root's folders; run as root";
        ::chmod(base_.path().c_str(), 0755);
        fs::create_directories(base_ / "a/b");
        ::chmod((base_ / "a").c_str(), 0755);
        ::chmod((base_ / "a/b").c_str(), 0755);
    }

    /// Walks to `a/b` under the policy and compares with what it must come to.
    void expect(const FolderTrustPolicy& policy, const Outcome& outcome, const char* policyName)
    {
        // Tags every failure inside this call with the policy's name, since one test checks three
        // policies.
        SCOPED_TRACE(policyName);
        const fs::path target = base_ / "a/b";
        try {
            // A new walker each time, all sharing whatever the policy keeps between walks; `reach`
            // throws `FolderRefusal` when it refuses.
            const auto folder = TrustedFolderWalker(policy, base_.path()).reach(target);
            EXPECT_FALSE(outcome.reason) << "reached, not refused at " << outcome.folder;
            struct stat info {};
            // `stat` follows links, so for a link planting "reached" means the returned folder is
            // the link's final target.
            ASSERT_EQ(::stat(target.c_str(), &info), 0);
            // Proves that the walker handed back the very folder now at `a/b`, not just some
            // folder.
            EXPECT_TRUE(folder->is(info));
        } catch (const FolderRefusal& refusal) {
            // `ASSERT` returns from `expect` here, so a refusal that was not expected skips the
            // comparisons below.
            ASSERT_TRUE(outcome.reason) << "refused at " << refusal.folder() << ": " << refusal.description();
            EXPECT_EQ(refusal.reason(), *outcome.reason) << refusal.description();
            EXPECT_EQ(refusal.code(), outcome.code);
            // Compares whole paths, so for `ParentIsRootsLinkToAnOpenFolder` the service refusal
            // must name `base/open`, the folder behind the link `a`.
            EXPECT_EQ(refusal.folder(), base_ / outcome.folder);
        }
    }

    void expectEachPolicy()
    {
        // All three policies see the same planted tree, one after another, in the same test.
        const Planting& planting = GetParam();
        expect(machineFolderTrust, planting.machine, "machine folders");
        expect(serviceFolderTrust, planting.service, "service folders");
        expect(serviceSocketFolderTrust, planting.serviceSocket, "service socket folder");
    }

    platform::testing::TemporaryFolder base_;
};

TEST_P(PlantedFolder, ReachesOrRefusesAsEachPolicySays)
{
    // Plants first, so this variant has no earlier walk whose proofs could be reused.
    GetParam().plant(base_.path());
    expectEachPolicy();
}

// A policy that keeps its proofs must notice a change made after a walk through the same folders.
TEST_P(PlantedFolder, DoesTheSameAfterAWalkThroughTheFolders)
{
    // These walks may leave proofs for `a` and `a/b`, and the planting below must invalidate them.
    expect(machineFolderTrust, reached, "machine folders before");
    expect(serviceFolderTrust, reached, "service folders before");
    expect(serviceSocketFolderTrust, reached, "service socket folder before");
    GetParam().plant(base_.path());
    expectEachPolicy();
}

// Example: `ParentOpenToItsGroup` sets `a` to 0775. The machine and service policies then refuse
// at `a` with `openToOthers`/EPERM, while the socket policy still reaches `a/b`.
INSTANTIATE_TEST_SUITE_P(
    Plantings, PlantedFolder,
    ::testing::Values(
        Planting{"Nothing", [](const fs::path&) {}, reached, reached, reached},
        Planting{"ParentOpenToItsGroup", [](const fs::path& base) { ::chmod((base / "a").c_str(), 0775); },
                 refused(Reason::openToOthers, EPERM, "a"), refused(Reason::openToOthers, EPERM, "a"), reached},
        Planting{"FolderOpenToOthers", [](const fs::path& base) { ::chmod((base / "a/b").c_str(), 0777); },
                 refused(Reason::openToOthers, EPERM, "a/b"), refused(Reason::openToOthers, EPERM, "a/b"),
                 refused(Reason::openToOthers, EPERM, "a/b")},
        Planting{"StickyParent", [](const fs::path& base) { ::chmod((base / "a").c_str(), 01777); },
                 refused(Reason::openToOthers, EPERM, "a"), reached, reached},
        Planting{"StickyFolder", [](const fs::path& base) { ::chmod((base / "a/b").c_str(), 01777); },
                 refused(Reason::openToOthers, EPERM, "a/b"), refused(Reason::openToOthers, EPERM, "a/b"),
                 refused(Reason::openToOthers, EPERM, "a/b")},
        Planting{"ParentOfAnotherUser", [](const fs::path& base) { ::chown((base / "a").c_str(), otherUser, otherUser); },
                 refused(Reason::anotherUsersFolder, EPERM, "a"), refused(Reason::anotherUsersFolder, EPERM, "a"),
                 reached},
        Planting{"FolderOfAnotherUser",
                 [](const fs::path& base) { ::chown((base / "a/b").c_str(), otherUser, otherUser); },
                 refused(Reason::anotherUsersFolder, EPERM, "a/b"), refused(Reason::anotherUsersFolder, EPERM, "a/b"),
                 refused(Reason::anotherUsersFolder, EPERM, "a/b")},
        Planting{"ParentIsRootsLink", [](const fs::path& base) { replaceByRootsLink(base / "a", base / "real"); },
                 refused(Reason::link, ELOOP, "a"), reached, reached},
        rootsLinkAtFolder("FolderIsRootsLink", [](const fs::path& base) { replaceByRootsLink(base / "a/b", base / "real"); },
                          reached),
        Planting{"ParentIsAnotherUsersLink",
                 [](const fs::path& base) {
                     // Root's link is made first and then handed to the other user, so the link is
                     // another user's while its target is still root's.
                     replaceByRootsLink(base / "a", base / "real");
                     ::lchown((base / "a").c_str(), otherUser, otherUser);
                 },
                 refused(Reason::link, ELOOP, "a"), refused(Reason::anotherUsersLink, EPERM, "a"), reached},
        Planting{"ParentIsRootsLinkToAnOpenFolder",
                 [](const fs::path& base) {
                     // The rename makes `base/open` the old `a`, and the link `a` leads to it;
                     // only then is `open` opened to everyone.
                     replaceByRootsLink(base / "a", base / "open");
                     ::chmod((base / "open").c_str(), 0777);
                 },
                 refused(Reason::link, ELOOP, "a"), refused(Reason::openToOthers, EPERM, "open"), reached},
        rootsLinkAtFolder("FolderIsRootsRelativeLinkClimbingUp",
                          [](const fs::path& base) { replaceFolderByRootsLinkTo(base, "../real"); }, reached),
        // Root's link leads through another user's folder, whose own link leads back to root's.
        rootsLinkAtFolder("FolderIsRootsLinkThroughAnotherUsersFolder",
                          [](const fs::path& base) {
                              // `att` is another user's folder holding that user's link `ld`,
                              // which leads to root's `real`; root's `a/b` leads through `att/ld`.
                              fs::create_directory(base / "att");
                              ::chown((base / "att").c_str(), otherUser, otherUser);
                              // The service policy must refuse at `att`, before it ever reaches
                              // the link inside it.
                              link(base / "att/ld", base / "real", otherUser);
                              replaceFolderByRootsLinkTo(base, base / "att/ld");
                          },
                          refused(Reason::anotherUsersFolder, EPERM, "att")),
        rootsLinkAtFolder("FolderIsRootsLinkToAnotherUsersLink",
                          [](const fs::path& base) {
                              // Here the other user's link sits directly under the base, so the
                              // service refusal names `ld` as `anotherUsersLink`.
                              link(base / "ld", base / "real", otherUser);
                              replaceFolderByRootsLinkTo(base, base / "ld");
                          },
                          refused(Reason::anotherUsersLink, EPERM, "ld")),
        rootsLinkAtFolder("FolderIsRootsLinkToAStickyFolder",
                          [](const fs::path& base) {
                              // The link is made while `sticky` does not yet exist and is dangling
                              // until the next line.
                              replaceFolderByRootsLinkTo(base, base / "sticky");
                              fs::create_directory(base / "sticky");
                              ::chmod((base / "sticky").c_str(), 01777);
                          },
                          refused(Reason::openToOthers, EPERM, "sticky")),
        rootsLinkAtFolder("FolderIsALinkToItself", [](const fs::path& base) { replaceFolderByRootsLinkTo(base, "b"); },
                          refused(Reason::unreachable, ELOOP, "a/b")),
        Planting{"FolderIsAFile",
                 [](const fs::path& base) {
                     // `a/b` is empty, so `remove` succeeds and frees the name for a plain file.
                     fs::remove(base / "a/b");
                     // The temporary stream is flushed and closed at the end of the statement,
                     // before any walk.
                     std::ofstream(base / "a/b") << "file";
                 },
                 refused(Reason::notAFolder, ENOTDIR, "a/b"), refused(Reason::notAFolder, ENOTDIR, "a/b"),
                 refused(Reason::unreachable, ENOTDIR, "a/b")},
        Planting{"FolderIsMissing", [](const fs::path& base) { fs::remove(base / "a/b"); },
                 refused(Reason::unreachable, ENOENT, "a/b"), refused(Reason::unreachable, ENOENT, "a/b"),
                 refused(Reason::unreachable, ENOENT, "a/b")}),
    [](const ::testing::TestParamInfo<Planting>& planting) { return std::string(planting.param.name); });

// One policy for the folder-making test, with a name for the test suffix.
struct Making {
    const char* name;
    const FolderTrustPolicy* policy;
};

class TrustedFolderMaking : public ::testing::TestWithParam<Making> {};

TEST_P(TrustedFolderMaking, MakesMissingFoldersWithTheirModeWhateverTheUmask)
{
    // Made folders would be owned by the test's user, so without root the policies would refuse
    // them.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the policies trust root's folders; run as root";
    platform::testing::TemporaryFolder base;
    ::chmod(base.path().c_str(), 0755);
    // With umask 077 a plain `mkdir` would give 0700. Expecting 0750 on both `x` and `x/y` shows
    // the walker sets each mode explicitly.
    const mode_t previous = ::umask(077);
    // Both `x` and `x/y` are missing, so `reach` must make every missing level, not only the last.
    const auto folder = TrustedFolderWalker(*GetParam().policy, base.path()).reach(base / "x/y", 0750);
    ::umask(previous);
    for (const char* made : {"x", "x/y"}) {
        struct stat info {};
        ASSERT_EQ(::stat((base / made).c_str(), &info), 0) << made;
        // Masking with 07777 also checks that no setuid, setgid or sticky bit was added.
        EXPECT_EQ(info.st_mode & 07777, 0750u) << made;
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, TrustedFolderMaking,
                         ::testing::Values(Making{"MachineFolders", &machineFolderTrust},
                                           Making{"ServiceFolders", &serviceFolderTrust}),
                         [](const ::testing::TestParamInfo<Making>& making) { return std::string(making.param.name); });

// Needs no root: the walk must be refused before any folder's owner is looked at.
TEST(TrustedFolderWalkerTest, RefusesAFolderOutsideItsBase)
{
    platform::testing::TemporaryFolder base;
    fs::create_directories(base / "inside");
    try {
        // `outside` is never created, so expecting `outsideTheStart` rather than `unreachable`
        // means the path is judged before it is opened.
        TrustedFolderWalker(machineFolderTrust, base / "inside").reach(base / "inside/../outside");
        // `FAIL` returns at once, so reaching this line counts as one failure.
        FAIL() << "walked outside the base";
    } catch (const FolderRefusal& refusal) {
        EXPECT_EQ(refusal.reason(), Reason::outsideTheStart);
        EXPECT_EQ(refusal.code(), EPERM);
    }
}

} // namespace
} // namespace platform::filesystem
