#include "CommandOutput.h"

#include "platform/testsupport/BuildFolder.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvdaemon::testing::CommandOutput;
using qvdaemon::testing::runCommand;

constexpr const char* label = "com.quorvel.QVInstallerApp.qvinstallerd";
const std::string service = std::string(label) + ".service";
const std::string socketUnit = std::string(label) + ".socket";

/// The units as `cmake --install` lays them out under a root, with the blessed helper in its place.
class ServiceUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (runCommand({"systemd-analyze", "--version"}).status != 0)
            GTEST_SKIP() << "systemd-analyze is not installed";
        // Staged under the root, where the service manager reads it with --root.
        const auto installed = runCommand({"env", "DESTDIR=" + root.path().string(), QV_CMAKE_COMMAND, "--install", platform::testing::buildFolder().string(),
                                           "--component", "systemd-units"});
        ASSERT_EQ(installed.status, 0) << installed.text;
        fs::create_directories(root / "Library/PrivilegedHelperTools");
        fs::copy_file(QV_DAEMON_EXECUTABLE, root / "Library/PrivilegedHelperTools" / label);
    }

    CommandOutput analyze(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> words{"systemd-analyze", "--root=" + root.path().string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return runCommand(words);
    }

    /// The overall exposure `systemd-analyze security` gives the service, 0 to 10.
    double exposure() const
    {
        const auto rated = analyze({"security", "--offline=true", "--no-pager", service});
        std::smatch match;
        const std::regex overall("Overall exposure level for [^:]+: ([0-9.]+)");
        if (!std::regex_search(rated.text, match, overall)) {
            ADD_FAILURE() << rated.text;
            return 10;
        }
        return std::stod(match[1]);
    }

    /// Where the installed units are under the root.
    fs::path units() const { return root / fs::path(QV_SYSTEMD_UNIT_DIR).relative_path(); }

    platform::testing::TemporaryFolder root;
};

TEST_F(ServiceUnit, UnitsAndSandboxVerifyCleanly)
{
    EXPECT_TRUE(fs::exists(units() / (service + ".d") / "sandbox.conf"));
    // Without the machine's own units the check of dependencies is left out; every word of ours is checked.
    const auto verified = analyze({"verify", "--recursive-errors=no", "--man=no", service, socketUnit});
    EXPECT_EQ(verified.status, 0) << verified.text;
    EXPECT_EQ(verified.text, "");
}

TEST_F(ServiceUnit, IsRatedSafeByTheSecurityReview)
{
    EXPECT_LE(exposure(), 4.0);
    const auto threshold = analyze({"security", "--offline=true", "--threshold=40", "--no-pager", service});
    EXPECT_EQ(threshold.status, 0) << threshold.text;
}

TEST_F(ServiceUnit, AUnitWrittenWhenBlessingGetsTheSameSandbox)
{
    // Blessing writes a unit of the same name of its own, without any sandbox; the drop-in still applies.
    fs::create_directories(root / "etc/systemd/system");
    std::ofstream(root / "etc/systemd/system" / service) << "[Service]\nExecStart=/Library/PrivilegedHelperTools/" << label
                                                          << "\n";
    const double sandboxed = exposure();
    EXPECT_LE(sandboxed, 4.0);

    fs::remove_all(units() / (service + ".d"));
    EXPECT_GT(exposure(), 9.0);
}

} // namespace
