/*
 * These tests check ensureTrustedFolder as root inside a temporary folder. The refusal helper
 * turns a thrown message into a string, and an empty string means the folder was accepted. The
 * tests cover creating missing folders, refusing any folder on the path that others could change,
 * and accepting a sticky folder along the way.
 */
#include "platform/servicemanagement/TrustedFolder.h"

#include "platform/foundation/Error.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::servicemanagement {
namespace {

namespace fs = std::filesystem;

class TrustedFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ownership by root and chown to other users both need root, so the tests skip for any
        // other user.
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root's folders are trusted";
        ::chmod(folder_.path().c_str(), 0755);
    }

    std::string refusal(const fs::path& folder)
    {
        try {
            ensureTrustedFolder(folder);
        } catch (const platform::Error& error) {
            return error.message();
        }
        return "";
    }

    platform::testing::TemporaryFolder folder_;
};

TEST_F(TrustedFolderTest, createsMissingFoldersForRootAlone)
{
    EXPECT_EQ(refusal(folder_ / "Library/PrivilegedHelperTools"), "");
    struct stat status {};
    // Mode 07777 keeps the setuid, setgid and sticky bits, so the created folder must be exactly
    // 0755 and owned by uid 0.
    ASSERT_EQ(::stat((folder_ / "Library/PrivilegedHelperTools").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_EQ(status.st_uid, 0u);
}

TEST_F(TrustedFolderTest, refusesAFolderOthersCouldChange)
{
    fs::create_directories(folder_ / "open/inside");
    ::chmod((folder_ / "open").c_str(), 0777);
    // The parent "open" is refused even though the folder asked for is inside it, and the message
    // ends with that parent's path and the reason.
    EXPECT_THAT(refusal(folder_ / "open/inside"), ::testing::EndsWith("/open: writable by others"));

    fs::create_directories(folder_ / "users");
    ::chown((folder_ / "users").c_str(), 61001, 61001);
    EXPECT_THAT(refusal(folder_ / "users/inside"), ::testing::EndsWith("/users: not root's"));

    fs::create_directories(folder_ / "target");
    fs::create_directory_symlink(folder_ / "target", folder_ / "link");
    ::lchown((folder_ / "link").c_str(), 61001, 61001);
    EXPECT_THAT(refusal(folder_ / "link"), ::testing::EndsWith("/link: a link of another user"));
}

TEST_F(TrustedFolderTest, acceptsAStickyFolderOnTheWay)
{
    fs::create_directories(folder_ / "sticky");
    ::chmod((folder_ / "sticky").c_str(), 01777);
    EXPECT_EQ(refusal(folder_ / "sticky/root"), "");
}

} // namespace
} // namespace platform::servicemanagement
