/*
 * Tests the extension manager's install, isInstalled and remove in the user and local domains,
 * first against real temporary folders, then against a mock file manager registered in the DI
 * container to force failures. Each test resets the shared container and registers the core
 * services. The forced-failure fixture then replaces the file-manager factory, and the manager
 * uses whichever registration is present when it first needs a file manager.
 */
#include "core/CoreRegistrations.h"
#include "core/CoreServiceKeys.h"
#include "core/QVBrowserExtensionManager.h"
#include "core/QVChromeBrowserExtensionInstallation.h"
#include "core/QVEdgeBrowserExtensionInstallation.h"

#include "platform/di/Container.h"
#include "platform/foundation/Error.h"
#include "platform/log/CapturingSink.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace core {
namespace {

namespace fs = std::filesystem;
using platform::log::Level;

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The exact bytes expected in the `chrome` descriptor, with each `/` escaped.
const std::string chromeBytes = R"({"external_update_url":"https:\/\/clients2.google.com\/service\/update2\/crx"})";

class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("QV_PLATFORM_ROOT", root.path().c_str(), 1);
        platform::di::Container::shared().reset();
        registerCoreServices();
    }
    void TearDown() override { platform::di::Container::shared().reset(); }

    fs::path chromeFolder() const { return home / "Library/Application Support/Google/Chrome/External Extensions"; }
    fs::path chromeFile() const { return chromeFolder() / "kcpmhbfjegolnadikhbpcfmgajoeldnf.json"; }

    platform::testing::TemporaryFolder home;
    platform::testing::TemporaryFolder root;
    QVChromeBrowserExtensionInstallation chrome;
    QVEdgeBrowserExtensionInstallation edge;
    platform::log::CapturingSink::Installation capture = platform::log::CapturingSink::install();
    QVBrowserExtensionManager manager;
};

TEST_F(ManagerFixture, InstallCreatesTheFolderChainAndTheDescriptor)
{
    EXPECT_FALSE(manager.isInstalled(chrome, userDomain));
    manager.install(chrome, userDomain);
    EXPECT_EQ(read(chromeFile()), chromeBytes);
    EXPECT_TRUE(manager.isInstalled(chrome, userDomain));
    // The first install logs that it creates the folder; the second logs that it removes the
    // descriptor already present and does not create the folder again.
    EXPECT_TRUE(capture->contains(Level::debug, "Destination directory does not exist, creating it."));

    capture->clear();
    manager.install(chrome, userDomain);
    EXPECT_EQ(read(chromeFile()), chromeBytes);
    EXPECT_TRUE(capture->contains(Level::debug, "Installation file is already present at location, removing it."));
    EXPECT_FALSE(capture->contains(Level::debug, "Destination directory does not exist, creating it."));
}

TEST_F(ManagerFixture, InstallForAllUsersWritesUnderTheMachineFolder)
{
    manager.install(edge, localDomain);
    EXPECT_EQ(read(root / "Library/Application Support/Microsoft/Edge/External Extensions/fgloabmhkedpicjnmaholbfkdepjgcin.json"),
              R"({"external_update_url":"https:\/\/edge.microsoft.com\/extensionwebstorebase\/v1\/crx"})");
    // A machine-wide install is not seen from the user domain.
    EXPECT_FALSE(manager.isInstalled(edge, userDomain));
}

TEST_F(ManagerFixture, AFolderAtTheDescriptorPathIsReplacedByTheFile)
{
    // A folder at the descriptor path, even one with contents, is replaced by the file.
    fs::create_directories(chromeFile() / "inner");
    manager.install(chrome, userDomain);
    EXPECT_TRUE(fs::is_regular_file(chromeFile()));
    EXPECT_EQ(read(chromeFile()), chromeBytes);
}

TEST_F(ManagerFixture, ALinkAtTheDescriptorPathIsReplacedNotFollowed)
{
    fs::create_directories(chromeFolder());
    std::ofstream(home / "elsewhere") << "keep";
    fs::create_symlink(home / "elsewhere", chromeFile());
    manager.install(chrome, userDomain);
    EXPECT_FALSE(fs::is_symlink(chromeFile()));
    EXPECT_EQ(read(chromeFile()), chromeBytes);
    EXPECT_EQ(read(home / "elsewhere"), "keep");

    fs::remove(chromeFile());
    // A dangling link: installation writes a regular file in its place and never creates the
    // link's target.
    fs::create_symlink(home / "missing", chromeFile());
    manager.install(chrome, userDomain);
    EXPECT_EQ(read(chromeFile()), chromeBytes);
    EXPECT_FALSE(fs::exists(home / "missing"));
}

TEST_F(ManagerFixture, AnyContentsCountAsInstalled)
{
    fs::create_directories(chromeFolder());
    // An empty file counts as installed, so `isInstalled` checks existence, not content.
    std::ofstream{chromeFile()};
    EXPECT_TRUE(manager.isInstalled(chrome, userDomain));
}

TEST_F(ManagerFixture, RemoveDeletesOnlyThatDescriptor)
{
    fs::create_directories(chromeFolder());
    // Another file in the same folder must survive `remove`.
    std::ofstream(chromeFolder() / "other.json") << "{}";
    manager.install(chrome, userDomain);
    manager.remove(chrome, userDomain);
    EXPECT_FALSE(fs::exists(chromeFile()));
    EXPECT_TRUE(fs::exists(chromeFolder() / "other.json"));
}

TEST_F(ManagerFixture, RemoveOfAMissingDescriptorThrowsThePlatformError)
{
    try {
        manager.remove(chrome, userDomain);
        FAIL() << "expected an error";
    } catch (const platform::Error& error) {
        // Removing a descriptor that is not there surfaces the platform's `ENOENT` rather than
        // succeeding.
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST_F(ManagerFixture, ADomainWithoutFolderIsAConfigurationError)
{
    // For a domain with no folder, install throws `configurationError` and logs a fault with the
    // path redacted, isInstalled returns false, and remove does nothing.
    constexpr FileSystemDomain network = 4;
    try {
        manager.install(chrome, network);
        FAIL() << "expected an error";
    } catch (const QVBrowserExtensionManager::Error& error) {
        EXPECT_EQ(error.errorCase(), QVBrowserExtensionManager::Error::Case::configurationError);
        EXPECT_STREQ(error.what(), "configurationError");
    }
    EXPECT_TRUE(capture->contains(Level::fault, "The paths could not be resolved for this configuration! [<private>]"));
    EXPECT_FALSE(manager.isInstalled(chrome, network));
    EXPECT_NO_THROW(manager.remove(chrome, network));
}

TEST_F(ManagerFixture, AFolderThatCannotBeCreatedFailsWithThePlatformError)
{
    fs::create_directories(home / "Library/Application Support/Google");
    // A file where the `Chrome` folder belongs makes folder creation fail with a platform error.
    std::ofstream(home / "Library/Application Support/Google/Chrome") << "a file in the way";
    EXPECT_THROW(manager.install(chrome, userDomain), platform::Error);
}

// A mock of the file manager interface; wrapped in `NiceMock`, calls without expectations return
// default values without warnings.
class MockFileManager : public FileManagerProtocol {
public:
    MOCK_METHOD(void, copyItem, (const fs::path&, const fs::path&), (override));
    MOCK_METHOD(void, removeItem, (const fs::path&), (override));
    MOCK_METHOD(void, createDirectory, (const fs::path&, bool, const std::optional<platform::FileAttributes>&),
                (override));
    MOCK_METHOD(bool, fileExists, (const std::string&), (override));
    MOCK_METHOD(bool, createFile,
                (const std::string&, const std::optional<std::vector<std::uint8_t>>&,
                 const std::optional<platform::FileAttributes>&),
                (override));
};

class ForcedFailureTest : public ManagerFixture {
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        // This factory is registered after the core services, so it takes the real file manager's
        // place, and each resolution returns the same mock.
        platform::di::Container::shared().registerFactory(keys::fileManager, [this] { return files; });
    }
    std::shared_ptr<::testing::NiceMock<MockFileManager>> files = std::make_shared<::testing::NiceMock<MockFileManager>>();
};

TEST_F(ForcedFailureTest, AFailedWriteIsAFileCreationError)
{
    ON_CALL(*files, fileExists).WillByDefault(::testing::Return(true));
    // With every path reported present, no folder is created and removing the old descriptor does
    // nothing on the mock; `createFile` returning false then becomes `fileCreationError` with an
    // error log.
    EXPECT_CALL(*files, createFile(chromeFile().string(), ::testing::_, ::testing::_)).WillOnce(::testing::Return(false));
    try {
        manager.install(chrome, userDomain);
        FAIL() << "expected an error";
    } catch (const QVBrowserExtensionManager::Error& error) {
        EXPECT_EQ(error, QVBrowserExtensionManager::Error(QVBrowserExtensionManager::Error::Case::fileCreationError));
    }
    EXPECT_TRUE(capture->contains(Level::error, "Failed to create file!"));
}

TEST_F(ForcedFailureTest, AFailedFolderCreationStopsBeforeWriting)
{
    ON_CALL(*files, fileExists).WillByDefault(::testing::Return(false));
    // The folder path ends in a separator (`/ ""`), the exact form this expectation requires; the
    // thrown `EACCES` reaches the caller unchanged and no file is written.
    EXPECT_CALL(*files, createDirectory(chromeFolder() / "", true, ::testing::_))
        .WillOnce(::testing::Throw(platform::Error::posix(EACCES)));
    EXPECT_CALL(*files, createFile).Times(0);
    try {
        manager.install(chrome, userDomain);
        FAIL() << "expected an error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.code(), EACCES);
    }
}

TEST_F(ForcedFailureTest, AFailedRemovalOfTheOldDescriptorKeepsTheNewOneUnwritten)
{
    ON_CALL(*files, fileExists).WillByDefault(::testing::Return(true));
    // An old descriptor that cannot be removed stops the installation before any write.
    EXPECT_CALL(*files, removeItem(chromeFile())).WillOnce(::testing::Throw(platform::Error::posix(EPERM)));
    EXPECT_CALL(*files, createFile).Times(0);
    EXPECT_THROW(manager.install(chrome, userDomain), platform::Error);
}

TEST_F(ForcedFailureTest, TheFileManagerIsResolvedOnFirstUseOnly)
{
    // The manager is built on an empty container and the mock is registered only afterwards, so
    // its use of the mock shows that the file manager is looked up on first use, not at
    // construction.
    platform::di::Container::shared().reset();
    QVBrowserExtensionManager fresh;
    platform::di::Container::shared().registerFactory(keys::fileManager, [this] { return files; });
    EXPECT_CALL(*files, fileExists).WillOnce(::testing::Return(true));
    EXPECT_TRUE(fresh.isInstalled(chrome, userDomain));
}

} // namespace
} // namespace core
