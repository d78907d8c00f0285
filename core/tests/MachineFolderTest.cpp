/*
 * Tests that installing and removing a descriptor in the machine-wide domain refuses any folder on
 * the way that is a link, is writable by group or others, or belongs to another user. The refusal
 * must also hold after an earlier installation has left its folders open for reuse. Each test gets
 * a temporary folder that holds a platform root and a second folder outside it, which the
 * plantings point links into. The DI container is reset and the core services are registered
 * afresh around every test. Further tests check that links and folders at the descriptor path are
 * replaced without being followed, and which modes new folders and files get.
 */
#include "core/CoreRegistrations.h"
#include "core/QVBrowserExtensionManager.h"
#include "core/QVChromeBrowserExtensionInstallation.h"

#include "platform/di/Container.h"
#include "platform/foundation/Error.h"
#include "platform/log/CapturingSink.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>

namespace core {
namespace {

namespace fs = std::filesystem;

// A user id passed to `chown` so that a folder belongs to someone other than the running user;
// only the planting that needs root uses it.
constexpr uid_t otherUser = 65534;
const fs::path chromeFolder = "Library/Application Support/Google/Chrome/External Extensions";
const fs::path chromeFile = chromeFolder / "kcpmhbfjegolnadikhbpcfmgajoeldnf.json";

// Reads the whole file as raw bytes; a missing file gives an empty string, since the stream simply
// fails.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Permission bits plus the setuid, setgid and sticky bits of the entry itself, because `lstat`
// does not follow a link; if `lstat` fails, the zeroed `info` yields 0.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

/// A platform root for the machine's folders, and an attacker's folder beside it.
class MachineFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("QV_PLATFORM_ROOT", root.c_str(), 1);
        // The root is made 0755 so that it passes the ownership and mode checks whatever the umask
        // is; plantings then loosen it or the folders below it.
        fs::create_directories(root);
        fs::create_directories(attacker);
        ::chmod(root.c_str(), 0755);
        // Resetting the shared container before registering drops any factory, such as a mock file
        // manager, that an earlier test left registered.
        platform::di::Container::shared().reset();
        registerCoreServices();
    }
    void TearDown() override
    {
        // Only `QV_PLATFORM_ROOT` is unset; `HOME` keeps pointing into this test's temporary
        // folder.
        platform::di::Container::shared().reset();
        ::unsetenv("QV_PLATFORM_ROOT");
    }

    /// An installation and a removal that must both fail, the installation with `error`.
    void expectRefused(int error)
    {
        // The installation must throw a `platform::Error` carrying `error`; any other exception
        // type escapes and fails the test.
        try {
            manager.install(chrome, localDomain);
            ADD_FAILURE() << "installed where it must not";
        } catch (const platform::Error& failure) {
            EXPECT_EQ(failure.code(), error) << failure.description();
        }
        // The removal only has to throw; its code is not checked.
        EXPECT_THROW(manager.remove(chrome, localDomain), platform::Error);
    }

    platform::testing::TemporaryFolder folder;
    fs::path root = folder / "root";
    fs::path attacker = folder / "attacker";
    // Log records are captured from the fixture's construction onward, so tests can inspect what
    // the manager logged.
    platform::log::CapturingSink::Installation capture = platform::log::CapturingSink::install();
    QVChromeBrowserExtensionInstallation chrome;
    QVBrowserExtensionManager manager;
};

// One way to prepare an unsafe folder chain: `name` names the test instance, `needsRoot` skips the
// case in runs that are not root, and `error` is the code the installation must fail with.
struct Planting {
    const char* name;
    bool needsRoot;
    int error;
    /// Prepares the root so that the descriptor folder would lie in the attacker's folder or one
    /// the attacker can change.
    std::function<void(const fs::path& root, const fs::path& attacker)> plant;
};

class PlantedFolder : public MachineFolderTest, public ::testing::WithParamInterface<Planting> {
protected:
    void expectPlantingRefused();
};

TEST_P(PlantedFolder, IsRefusedForInstallationAndRemoval)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user's needs root";
    expectPlantingRefused();
}

// The folders of an earlier installation stay open for the next: a planting made after it, where
// those folders were, must be refused all the same.
TEST_P(PlantedFolder, IsRefusedAfterAnInstallationThroughTheSameFolders)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user's needs root";
    // The first installation succeeds and leaves its folders open; removing `Library` and planting
    // afresh then checks that the kept folders are proved again and are not reused as they stand.
    manager.install(chrome, localDomain);
    ASSERT_TRUE(manager.isInstalled(chrome, localDomain));
    fs::remove_all(root / "Library");
    // Dropping the first installation's records lets the quiet `isInstalled` check below start
    // from an empty log.
    capture->clear();
    expectPlantingRefused();
}

void PlantedFolder::expectPlantingRefused()
{
    const Planting& planting = GetParam();
    planting.plant(root, attacker);
    // A descriptor the attacker wants root to delete, wherever the links lead.
    fs::create_directories(attacker / "Google/Chrome/External Extensions");
    std::ofstream(attacker / "Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json") << "bait";
    // Lists every entry under the outside folder together with its mode, sorted, so that comparing
    // two lists catches any entry added, removed or given a new mode.
    const auto attackerFiles = [&] {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(attacker))
            files.push_back(fs::relative(entry.path(), attacker).string() + " " + std::to_string(modeOf(entry.path())));
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = attackerFiles();

    // An existence check answers quietly.
    EXPECT_FALSE(manager.isInstalled(chrome, localDomain));
    // The existence check must return false without writing a single log record.
    EXPECT_TRUE(capture->records().empty());
    try {
        manager.install(chrome, localDomain);
        FAIL() << "installed through a planted folder";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.code(), planting.error) << error.description();
    } catch (const QVBrowserExtensionManager::Error& error) {
        EXPECT_EQ(error.errorCase(), QVBrowserExtensionManager::Error::Case::fileCreationError);
    }
    EXPECT_THROW(manager.remove(chrome, localDomain), platform::Error);

    // Nothing outside the root may change: the same entries with the same modes, and the bait
    // keeps its bytes, so no removal acted through a link.
    EXPECT_EQ(attackerFiles(), before);
    EXPECT_EQ(read(attacker / "Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json"), "bait");
    bool logged = false;
    // At least one record in the `qvinstallercore` category must start with the refusal text.
    for (const auto& text : capture->texts("qvinstallercore"))
        logged = logged || text.starts_with("Refusing the folder ");
    EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(
    Plantings, PlantedFolder,
    ::testing::Values(
        Planting{"SupportFolderIsALink", false, ELOOP,
                 [](const fs::path& root, const fs::path& attacker) {
                     fs::create_directories(root / "Library");
                     // The support folder is itself a link, so opening it without following links
                     // fails with `ELOOP`.
                     fs::create_directory_symlink(attacker, root / "Library/Application Support");
                 }},
        Planting{"DescriptorFolderIsALink", false, ELOOP,
                 [](const fs::path& root, const fs::path& attacker) {
                     fs::create_directories(root / "Library/Application Support/Google/Chrome");
                     fs::create_directory_symlink(attacker / "Google/Chrome/External Extensions", root / chromeFolder);
                 }},
        Planting{"SupportFolderWritableByOthers", false, EPERM,
                 [](const fs::path& root, const fs::path&) {
                     // Mode 0777 makes the support folder writable by others, and the expected
                     // code is `EPERM`, not a link error.
                     fs::create_directories(root / chromeFolder);
                     ::chmod((root / "Library/Application Support").c_str(), 0777);
                 }},
        Planting{"FolderWritableByItsGroup", false, EPERM,
                 [](const fs::path& root, const fs::path&) {
                     // Group write permission alone, at 0775, is enough for a refusal.
                     fs::create_directories(root / "Library/Application Support/Google");
                     ::chmod((root / "Library/Application Support/Google").c_str(), 0775);
                 }},
        Planting{"RootWritableByOthers", false, EPERM,
                 [](const fs::path& root, const fs::path&) { ::chmod(root.c_str(), 01777); }},
        Planting{"FolderOfAnotherUser", true, EPERM,
                 [](const fs::path& root, const fs::path&) {
                     // Only root can `chown` to another user; the foreign owner alone, with the
                     // mode left as it is, makes the folder refused.
                     fs::create_directories(root / "Library/Application Support/Google");
                     ::chown((root / "Library/Application Support/Google").c_str(), otherUser, otherUser);
                 }}),
    [](const ::testing::TestParamInfo<Planting>& planting) { return std::string(planting.param.name); });

TEST_F(MachineFolderTest, AKeptFolderMovedAwayAndReplacedByALinkIsNotWrittenThrough)
{
    manager.install(chrome, localDomain);
    // With the installation's folders kept open, the support folder is moved out of the root and a
    // link takes its old name, so a kept handle must be checked against its path again.
    fs::rename(root / "Library/Application Support", attacker / "moved");
    fs::create_directory_symlink(attacker / "moved", root / "Library/Application Support");
    // The descriptor's new location: `chromeFile` taken relative to `Library/Application Support`
    // and joined to the moved folder.
    const fs::path movedDescriptor = attacker / "moved" / fs::path(chromeFile).lexically_relative("Library/Application Support");
    ASSERT_TRUE(fs::exists(movedDescriptor));

    expectRefused(ELOOP);
    // The moved descriptor still exists, so the removal did not act through the kept handle.
    EXPECT_TRUE(fs::exists(movedDescriptor));
}

TEST_F(MachineFolderTest, AKeptFolderOpenedToOthersIsRefused)
{
    manager.install(chrome, localDomain);
    ::chmod((root / "Library/Application Support/Google").c_str(), 0777);
    // A folder loosened after installation is refused with `EPERM` even though its handle is kept.
    expectRefused(EPERM);
    // The installed descriptor stays, because the refused removal deleted nothing.
    EXPECT_TRUE(fs::exists(root / chromeFile));
}

TEST_F(MachineFolderTest, ALinkAtTheDescriptorPathIsReplacedNotFollowed)
{
    fs::create_directories(root / chromeFolder);
    std::ofstream(attacker / "target") << "keep";
    // A link at the descriptor path points to a file outside the root.
    fs::create_symlink(attacker / "target", root / chromeFile);

    manager.install(chrome, localDomain);
    // Installation replaces the link with a regular file and leaves the link's target untouched.
    EXPECT_FALSE(fs::is_symlink(root / chromeFile));
    EXPECT_EQ(read(attacker / "target"), "keep");

    // With an unrelated link beside it, removal deletes only the descriptor and still leaves the
    // target alone.
    fs::create_symlink(attacker / "target", root / chromeFolder / "link");
    manager.remove(chrome, localDomain);
    EXPECT_FALSE(fs::exists(root / chromeFile));
    EXPECT_EQ(read(attacker / "target"), "keep");
}

TEST_F(MachineFolderTest, AFolderAtTheDescriptorPathIsRemovedWithoutFollowingLinksInside)
{
    // A folder stands at the descriptor path with a link to the outside folder inside it;
    // replacing it must delete the link itself, not what the link points to.
    fs::create_directories(root / chromeFile / "inner");
    std::ofstream(attacker / "target") << "keep";
    fs::create_directory_symlink(attacker, root / chromeFile / "inner/away");

    manager.install(chrome, localDomain);
    EXPECT_TRUE(fs::is_regular_file(root / chromeFile));
    EXPECT_EQ(read(attacker / "target"), "keep");
}

TEST_F(MachineFolderTest, NewFoldersAndDescriptorsGetTheirModesWhateverTheUmask)
{
    // A mask of 0 would widen the modes and 077 would narrow them, so getting 0755 and 0644 in
    // both rounds shows that the modes are set independently of the umask.
    for (const mode_t mask : {mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(mask);
        fs::remove_all(root / "Library");
        const mode_t previous = ::umask(mask);
        manager.install(chrome, localDomain);
        ::umask(previous);

        // Walks from the descriptor folder up through each parent and stops after `Library`, whose
        // parent path is empty.
        for (fs::path made = chromeFolder; !made.empty(); made = made.parent_path())
            EXPECT_EQ(modeOf(root / made), 0755u) << made;
        EXPECT_EQ(modeOf(root / chromeFile), 0644u);
    }
}

TEST_F(MachineFolderTest, ExistingFoldersKeepTheirModes)
{
    fs::create_directories(root / chromeFolder);
    ::chmod((root / "Library").c_str(), 0700);
    manager.install(chrome, localDomain);
    // An existing `Library` at 0700 is not widened, and installation still succeeds through it.
    EXPECT_EQ(modeOf(root / "Library"), 0700u);
    EXPECT_TRUE(manager.isInstalled(chrome, localDomain));
}

TEST_F(MachineFolderTest, TheUserDomainKeepsTheUsersUmask)
{
    const mode_t previous = ::umask(077);
    manager.install(chrome, userDomain);
    ::umask(previous);
    // In the user domain the file comes out at 0600, so there the mode follows the umask of 077,
    // unlike in the machine domain.
    EXPECT_EQ(modeOf(folder / "home" / chromeFile), 0600u);
}

} // namespace
} // namespace core
