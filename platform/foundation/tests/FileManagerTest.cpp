/*
 * Tests FileManager on a temporary folder: createFile replaces a file or link in one step without
 * leaving a temporary behind, removeItem deletes trees and links but not link targets and throws a
 * POSIX Error for a missing path, createDirectory honours the intermediates flag and attributes,
 * fileExists follows links, copyItem refuses an existing destination, and urls lists
 * application-support folders by domain mask.
 */
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

class FileManagerTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder;
    FileManager& files = FileManager::defaultManager();
};

TEST_F(FileManagerTest, CreateFileWritesTheBytesAndLeavesNoTemporaryBehind)
{
    const auto target = folder / "a.json";
    ASSERT_TRUE(files.createFile(target.string(), bytes("{}")));
    EXPECT_EQ(read(target), "{}");
    ASSERT_TRUE(files.createFile(target.string(), bytes("[1]")));
    EXPECT_EQ(read(target), "[1]");
    // A single entry left in the folder shows no temporary file remains after either write.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(FileManagerTest, CreateFileAnswersFalseWhereItCannotWrite)
{
    // A missing parent folder is not created; the call only answers false.
    EXPECT_FALSE(files.createFile((folder / "missing/a.json").string(), bytes("x")));
    fs::create_directory(folder / "dir");
    EXPECT_FALSE(files.createFile((folder / "dir").string(), bytes("x")));
    EXPECT_TRUE(fs::is_directory(folder / "dir"));
    // The directory survives untouched and nothing else is created beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(FileManagerTest, CreateFileReplacesALinkWithoutWritingThroughIt)
{
    std::ofstream(folder / "target") << "keep";
    fs::create_symlink(folder / "target", folder / "link");
    ASSERT_TRUE(files.createFile((folder / "link").string(), bytes("new")));
    // The link itself is replaced by a regular file, so the target keeps its old text.
    EXPECT_FALSE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(read(folder / "link"), "new");
    EXPECT_EQ(read(folder / "target"), "keep");
}

TEST_F(FileManagerTest, RemoveItemRemovesFoldersAndLinksButNotLinkTargets)
{
    fs::create_directories(folder / "tree/inner");
    std::ofstream(folder / "tree/inner/file") << "x";
    std::ofstream(folder / "target") << "keep";
    fs::create_symlink(folder / "target", folder / "link");

    files.removeItem(folder / "tree");
    files.removeItem(folder / "link");
    EXPECT_FALSE(fs::exists(folder / "tree"));
    EXPECT_FALSE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(read(folder / "target"), "keep");
}

TEST_F(FileManagerTest, RemoveItemOfNothingThrowsThePosixError)
{
    try {
        files.removeItem(folder / "missing");
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), Error::posixDomain);
        EXPECT_EQ(error.code(), ENOENT);
        // Code 2 is ENOENT; the description follows the Domain=... Code=... "text" form.
        EXPECT_EQ(error.description(), "Error Domain=NSPOSIXErrorDomain Code=2 \"No such file or directory\"");
    }
}

TEST_F(FileManagerTest, CreateDirectoryWithAndWithoutIntermediates)
{
    EXPECT_THROW(files.createDirectory(folder / "a/b", false), Error);
    files.createDirectory(folder / "a/b", true);
    EXPECT_TRUE(fs::is_directory(folder / "a/b"));
    EXPECT_NO_THROW(files.createDirectory(folder / "a/b", true));
    // Without intermediates an existing folder is an error; with them it is accepted.
    EXPECT_THROW(files.createDirectory(folder / "a/b", false), Error);
    files.createDirectory(folder / "c", false, FileAttributes{0700});
    // Mode 0700 is exactly owner read, write and execute.
    EXPECT_EQ(fs::status(folder / "c").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(FileManagerTest, FileExistsFollowsLinks)
{
    fs::create_symlink(folder / "nowhere", folder / "broken");
    std::ofstream(folder / "file") << "x";
    fs::create_symlink(folder / "file", folder / "good");
    // A link to nothing does not count as existing.
    EXPECT_FALSE(files.fileExists((folder / "broken").string()));
    EXPECT_TRUE(files.fileExists((folder / "good").string()));
    EXPECT_TRUE(files.fileExists(folder.path().string()));
}

TEST_F(FileManagerTest, CopyItemCopiesFoldersAndRefusesAnExistingDestination)
{
    fs::create_directories(folder / "src/sub");
    std::ofstream(folder / "src/sub/f") << "data";
    files.copyItem(folder / "src", folder / "dst");
    EXPECT_EQ(read(folder / "dst/sub/f"), "data");
    EXPECT_THROW(files.copyItem(folder / "src", folder / "dst"), Error);
}

TEST(SearchPathTest, ApplicationSupportFoldersFollowTheMaskInDomainOrder)
{
    testing::TemporaryFolder home;
    testing::TemporaryFolder root;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("QV_PLATFORM_ROOT", root.path().c_str(), 1);
    const FileManager& files = FileManager::defaultManager();

    // Mask 0xffff covers every domain; the answers come user first, then local, then system.
    const auto all = files.urls(SearchPathDirectory::applicationSupport, 0xffff);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], home / "Library/Application Support");
    EXPECT_EQ(all[1], root / "Library/Application Support");
    EXPECT_EQ(all[2], root / "System/Library/Application Support");
    // The network domain has no application-support folder, and an empty mask selects nothing.
    EXPECT_TRUE(files.urls(SearchPathDirectory::applicationSupport, networkDomainMask).empty());
    EXPECT_TRUE(files.urls(SearchPathDirectory::applicationSupport, 0).empty());
    EXPECT_EQ(files.urls(SearchPathDirectory::applicationSupport, localDomainMask).front(),
              root / "Library/Application Support");
    ::unsetenv("QV_PLATFORM_ROOT");
}

} // namespace
} // namespace platform
