#pragma once

#include "TestProcess.h"

#include "platform/testsupport/TemporaryFolder.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::servicemanagement::testing {

/// Puts this test process in a private mount namespace, where it may mount without touching the machine.
void enterPrivateMountNamespace();

/// Why the machine cannot give a test its own polkit, or nothing when it can (root, polkitd, dbus-daemon,
/// pkexec, pkttyagent and script installed).
std::string polkitSandboxUnavailable();

/// polkit of the test's own, inside the private mount namespace: a system bus and polkitd of their own,
/// the installer's policy and the given rules in folders bind-mounted over the system's, a user database
/// with a throwaway administrator, an unprivileged user and the application's group, and a private /run.
class PolkitSandbox {
public:
    struct Options {
        /// JavaScript rules added after the one that makes the throwaway user the administrator.
        std::string rules;
        bool installPolicy = true;
        bool runPolkit = true;
    };

    static constexpr uid_t administrator = 61000;
    static constexpr uid_t user = 61001;
    static constexpr gid_t applicationGroup = 61002;
    static constexpr const char* administratorPassword = "qv-admin-password";

    explicit PolkitSandbox(const Options& options);
    ~PolkitSandbox();

    /// Waits until polkitd has registered an authentication agent.
    bool waitForAgent();

    /// A command run as the unprivileged user.
    static std::vector<std::string> asUser(const std::vector<std::string>& command);

    /// Serves the actions of an installed policy folder, bound over polkit's, then starts polkitd if
    /// it was not running yet (it reads its actions when it starts).
    void servePolicyFrom(const std::filesystem::path& folder);

    /// Mounts a scratch file system over the install prefix, where nothing is installed.
    void emptyInstallPrefix();

    /// Installs the bless helper with a configuration naming `platformRoot` where `cmake --install`
    /// would put them, on a scratch file system mounted over the install prefix.
    void installBlessHelper(const std::filesystem::path& platformRoot);

private:
    void startPolkit();
    void bindMount(const std::filesystem::path& source, const std::filesystem::path& target);

    platform::testing::TemporaryFolder folder_;
    std::vector<std::filesystem::path> mounted_;
    std::unique_ptr<TestProcess> bus_;
    std::unique_ptr<TestProcess> polkit_;
};

/// pkttyagent for one process of the unprivileged user, on a terminal of its own.
class PasswordAgent {
public:
    explicit PasswordAgent(pid_t subject);

    /// Waits until the agent shows its password prompt, and answers nothing.
    bool waitForPrompt();

    /// Waits for the password prompt, types the password and answers how the agent says authentication
    /// ended ("COMPLETE" or "FAILED"); nothing when no prompt or no end came.
    std::optional<std::string> answer(const std::string& password);

    /// Types the password at the prompt shown, and answers how the agent says authentication ended, or
    /// nothing when it said nothing within `limit`.
    std::optional<std::string> type(const std::string& password, std::chrono::milliseconds limit);

private:
    TestProcess process_;
};

} // namespace platform::servicemanagement::testing
