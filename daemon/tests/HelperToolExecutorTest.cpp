/*
 * Exercises the daemon's executor in-process, with HOME and QV_PLATFORM_ROOT set to temporary
 * folders, the shared container rebuilt from the daemon's registrations, and log records captured.
 * For each of two supported browsers it checks that install writes exactly one descriptor with
 * fixed bytes under the machine root, that remove deletes only that browser's file, and that
 * failures reply with an error and log it. Other identifiers get no reply and leave no files, and
 * the handshake replies with version bytes without logging. Replies are read right after each call
 * returns, so the tests pass only if the executor replies before returning.
 */
#include "daemon/DaemonRegistrations.h"
#include "daemon/HelperToolExecutor.h"

#include "platform/di/Container.h"
#include "platform/log/CapturingSink.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qvdaemon {
namespace {

namespace fs = std::filesystem;
using platform::log::Level;
using platform::log::Record;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Every file under a folder, relative to it.
std::vector<std::string> filesUnder(const fs::path& folder)
{
    std::vector<std::string> files;
    // Order follows the iterator unsorted; every comparison here involves at most one file, so
    // order does not matter.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), folder).string());
    return files;
}

// One call of a reply callback: the echoed identifier, plus the error when the operation failed.
struct Reply {
    std::string identifier;
    std::optional<platform::Error> error;
};

// descriptor is the file path, relative to the root, that install should write, and bytes is its
// exact content.
struct Browser {
    const char* name;
    const char* identifier;
    const char* descriptor;
    const char* bytes;
};

// The expected bytes escape each "/" in the URL as "\/", so the descriptor must be written with
// that escaping.
const Browser chrome{"Chrome", "com.google.Chrome", "Library/Application Support/Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json",
                     R"({"external_update_url":"https:\/\/clients2.google.com\/service\/update2\/crx"})"};
const Browser edge{"Edge", "com.microsoft.edgemac", "Library/Application Support/Microsoft/Edge/External Extensions/fgloabmhkedpicjnmaholbfkdepjgcin.json",
                   R"({"external_update_url":"https:\/\/edge.microsoft.com\/extensionwebstorebase\/v1\/crx"})"};

class ExecutorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("QV_PLATFORM_ROOT", root.path().c_str(), 1);
        // Resetting before registering drops an earlier test's services.
        platform::di::Container::shared().reset();
        registerDaemonServices();
        // A new executor is built for each test, after the container has been reset and refilled.
        executor = std::make_unique<HelperTool::Executor>();
    }
    void TearDown() override { platform::di::Container::shared().reset(); }

    std::vector<Reply> install(const std::string& identifier)
    {
        std::vector<Reply> replies;
        // Each call appends one reply, so an empty vector means no reply was made and extra calls
        // would show as extra entries.
        executor->installOptionInSystemDomain(identifier, [&](std::string id, std::optional<platform::Error> error) {
            replies.push_back({std::move(id), std::move(error)});
        });
        return replies;
    }
    std::vector<Reply> remove(const std::string& identifier)
    {
        std::vector<Reply> replies;
        executor->removeExtensionInSystemDomain(identifier, [&](std::string id, std::optional<platform::Error> error) {
            replies.push_back({std::move(id), std::move(error)});
        });
        return replies;
    }
    /// The daemon's lines as (level, text), in order.
    std::vector<std::pair<Level, std::string>> daemonLines() const
    {
        std::vector<std::pair<Level, std::string>> lines;
        // Keeps only records in the daemon's category, and requires each of them to carry the
        // application's subsystem.
        for (const Record& record : capture->records())
            if (record.category == "qvinstallerd") {
                EXPECT_EQ(record.subsystem, "com.quorvel.QVInstallerApp");
                lines.emplace_back(record.level, record.text);
            }
        return lines;
    }

    platform::testing::TemporaryFolder home;
    platform::testing::TemporaryFolder root;
    // Captures every record from fixture construction onward; tests call clear() to drop earlier
    // records.
    platform::log::CapturingSink::Installation capture = platform::log::CapturingSink::install();
    std::unique_ptr<HelperTool::Executor> executor;
};

class ExecutorPerBrowser : public ExecutorFixture, public ::testing::WithParamInterface<Browser> {};

TEST_P(ExecutorPerBrowser, InstallWritesTheMachineDescriptorAndRepliesSuccess)
{
    const Browser& browser = GetParam();
    const auto replies = install(browser.identifier);

    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].identifier, browser.identifier);
    EXPECT_EQ(replies[0].error, std::nullopt);
    // Exactly one file under the root: the descriptor and nothing else.
    EXPECT_EQ(filesUnder(root.path()), std::vector<std::string>{browser.descriptor});
    EXPECT_EQ(read(root / browser.descriptor), browser.bytes);
    // Nothing appears under HOME, because install writes to the machine-wide Library rather than
    // the user's.
    EXPECT_FALSE(fs::exists(home / "Library"));

    const std::string id = browser.identifier;
    // The daemon's lines must be exactly these four, at these levels and in this order.
    EXPECT_THAT(daemonLines(), ::testing::ElementsAre(
                                   std::pair(Level::notice, "Received instructions to install the following browser: " + id),
                                   std::pair(Level::debug, "Acting on config for '" + id + "'."),
                                   std::pair(Level::debug, "Replying success for " + id),
                                   std::pair(Level::notice, std::string("Helper tool completed operation successfully."))));
}

TEST_P(ExecutorPerBrowser, RemoveDeletesExactlyWhatInstallWrote)
{
    const Browser& browser = GetParam();
    // Uses the other browser, whose descriptor must survive the remove.
    const Browser& other = std::string(browser.identifier) == chrome.identifier ? edge : chrome;
    install(browser.identifier);
    install(other.identifier);
    // Drops the install lines so that only remove's lines are compared.
    capture->clear();

    const auto replies = remove(browser.identifier);

    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].identifier, browser.identifier);
    EXPECT_EQ(replies[0].error, std::nullopt);
    // Only the other descriptor remains; folders left behind are not counted as files.
    EXPECT_EQ(filesUnder(root.path()), std::vector<std::string>{other.descriptor});
    const std::string id = browser.identifier;
    EXPECT_THAT(daemonLines(),
                ::testing::ElementsAre(
                    std::pair(Level::notice, "Received instructions to remove the extension from the following browser: " + id),
                    std::pair(Level::debug, "Acting on config for '" + id + "'."),
                    std::pair(Level::notice, std::string("Helper tool completed operation successfully."))));
}

TEST_P(ExecutorPerBrowser, RemoveOfAMissingDescriptorRepliesWithTheFileError)
{
    const Browser& browser = GetParam();
    const auto replies = remove(browser.identifier);

    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].identifier, browser.identifier);
    ASSERT_TRUE(replies[0].error.has_value());
    // Removing a missing file replies with the POSIX ENOENT error itself.
    EXPECT_EQ(*replies[0].error, platform::Error::posix(ENOENT));
    EXPECT_THAT(replies[0].error->description(), ::testing::HasSubstr("No such file or directory"));
    // The log hides the detail as <private>, while the reply carries the full error.
    EXPECT_TRUE(capture->contains(Level::error, "Failed to remove extension! [<private>]"));
    EXPECT_FALSE(capture->contains(Level::notice, "Helper tool completed operation successfully."));
}

TEST_P(ExecutorPerBrowser, InstallFailureRepliesWithTheCoresErrorText)
{
    const Browser& browser = GetParam();
    // A file where the descriptor's folder belongs: the descriptor cannot be created inside it.
    const fs::path folder = (root / browser.descriptor).parent_path();
    fs::create_directories(folder.parent_path());
    // Writes a regular file where that folder belongs, so the descriptor cannot be created inside
    // it.
    std::ofstream(folder) << "not a folder";

    const auto replies = install(browser.identifier);

    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].identifier, browser.identifier);
    ASSERT_TRUE(replies[0].error.has_value());
    // The reply carries the core's fileCreationError (code 1), not the underlying file error.
    EXPECT_EQ(replies[0].error->description(),
              R"(Error Domain=QVInstallerCore.QVBrowserExtensionManager.Error Code=1 "fileCreationError")");
    EXPECT_TRUE(capture->contains(Level::error, "Failed to install extension! [<private>]"));
    EXPECT_FALSE(capture->contains(Level::debug, "Replying success for " + std::string(browser.identifier)));
    // The blocking file is left unchanged.
    EXPECT_EQ(read(folder), "not a folder");
}

INSTANTIATE_TEST_SUITE_P(ChromeAndEdge, ExecutorPerBrowser, ::testing::Values(chrome, edge),
                         [](const ::testing::TestParamInfo<Browser>& browser) { return std::string(browser.param.name); });

class ExecutorRefusing : public ExecutorFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExecutorRefusing, OtherBrowsersGetNoReplyAndTouchNothing)
{
    const std::string id = GetParam();
    // Neither call may invoke its reply callback.
    EXPECT_TRUE(install(id).empty());
    EXPECT_TRUE(remove(id).empty());

    EXPECT_TRUE(filesUnder(root.path()).empty());
    EXPECT_THAT(daemonLines(),
                ::testing::ElementsAre(
                    std::pair(Level::notice, "Received instructions to install the following browser: " + id),
                    std::pair(Level::debug, "Won't act on nil config for '" + id + "'."),
                    std::pair(Level::notice, "Received instructions to remove the extension from the following browser: " + id),
                    std::pair(Level::debug, "Won't act on nil config for '" + id + "'.")));
}

// Refused identifiers include one that differs from a supported one only in case, unknown ones and
// the empty string.
INSTANTIATE_TEST_SUITE_P(Identifiers, ExecutorRefusing,
                         ::testing::Values("org.mozilla.firefox", "com.apple.Safari", "com.example.Browser",
                                           "com.google.chrome", ""));

TEST_F(ExecutorFixture, HandshakeAnswersTheExactBytesOfTheBundleVersion)
{
    std::vector<std::optional<std::vector<std::uint8_t>>> replies;
    // The reply is optional bytes; here they must be present.
    executor->establishConnectionWithConfigurationReply([&](auto configuration) { replies.push_back(configuration); });

    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0].has_value());
    EXPECT_EQ(std::string(replies[0]->begin(), replies[0]->end()), R"({"currentVersion":"1.0.0"})");
    // The handshake logs nothing in the daemon's category.
    EXPECT_TRUE(daemonLines().empty());
}

} // namespace
} // namespace qvdaemon
