/*
 * Runs blessing end to end against a private polkit. Most tests build a PolkitSandbox, often
 * install the bless helper into it, make a BlessTestBed bundle, and drive the bless probe line by
 * line as the unprivileged user. The cases cover polkit's answers under rules and agents, blessing
 * through pkexec, giving up authorization mid-prompt, and the bless helper refusing untrusted
 * callers, labels and Info.plist files. Other cases check that state a caller leaves in its
 * process does not reach the blessed daemon. Tests skip when the machine cannot host the sandbox
 * or the application's Info.plist was not built.
 */
#include "BlessTestBed.h"
#include "PolkitSandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <linux/capability.h>
#include <linux/ioprio.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>

namespace platform::servicemanagement::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

// These rules are appended after the sandbox's administrator rule. allowUser grants qvuser the
// bless action with no prompt, and refuseUser denies it.
constexpr const char* allowUser = R"(polkit.addRule(function(action, subject) {
    if (action.id == "com.quorvel.QVInstallerApp.bless" && subject.user == "qvuser") return polkit.Result.YES;
});)";
constexpr const char* refuseUser = R"(polkit.addRule(function(action, subject) {
    if (action.id == "com.quorvel.QVInstallerApp.bless" && subject.user == "qvuser") return polkit.Result.NO;
});)";

class PolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = polkitSandboxUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        if (!fs::exists(buildFolder() / "app/QVInstallerApp.app/Contents/Info.plist"))
            GTEST_SKIP() << "needs the application's Info.plist (QV_BUILD_APP)";
    }

    /// The probe of a fresh bundle run as the unprivileged user, with `environment` added.
    std::unique_ptr<TestProcess> userProbe(BlessTestBed& bed, const std::vector<std::string>& environment = {})
    {
        // env runs the probe as qvuser, with each NAME=value word added to its environment. Every
        // bundle made here carries the built daemon.
        std::vector<std::string> wrap = PolkitSandbox::asUser({"/usr/bin/env"});
        wrap.insert(wrap.end(), environment.begin(), environment.end());
        return bed.probe(bed.makeBundle(buildFolder() / "daemon/qvinstallerd"), wrap);
    }

    static std::string ask(TestProcess& probe, const std::string& request)
    {
        probe.write(request + "\n");
        return probe.readLine().value_or("(no answer)");
    }
};

TEST_F(PolkitTest, rootIsGrantedWithoutAskingPolkit)
{
    // runPolkit is false and the probe runs as root, so getting status 0 shows that root's request
    // never goes to polkit.
    PolkitSandbox sandbox({.runPolkit = false});
    BlessTestBed bed;
    const auto probe = bed.probe(bed.makeBundle(buildFolder() / "daemon/qvinstallerd"));
    EXPECT_EQ(ask(*probe, "create"), "status 0");
    EXPECT_EQ(ask(*probe, "copy 3"), "status 0");
}

struct RuleCase {
    const char* name;
    std::string rules;
    std::string flags;
    std::string status;
};

class PolkitRuleTest : public PolkitTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(PolkitRuleTest, answersForAnUnprivilegedSubjectWithoutAnAgent)
{
    // No agent is registered in these cases, so a request that needs a prompt cannot get one. Each
    // case pairs rules and copy flags with the status expected.
    PolkitSandbox sandbox({.rules = GetParam().rules});
    BlessTestBed bed;
    const auto probe = userProbe(bed);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    EXPECT_EQ(ask(*probe, "copy " + GetParam().flags), "status " + GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Rules, PolkitRuleTest,
                         ::testing::Values(RuleCase{"rulesSayYes", allowUser, "3", "0"},
                                           RuleCase{"rulesSayNo", refuseUser, "3", "-60005"},
                                           RuleCase{"noAgentToAsk", "", "3", "-60007"},
                                           RuleCase{"interactionNotAllowed", "", "2", "-60007"},
                                           RuleCase{"notExtendingRights", allowUser, "1", "-60005"}),
                         [](const ::testing::TestParamInfo<RuleCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(PolkitTest, withoutPolkitOrItsActionTheAnswerIsInternal)
{
    for (const bool policy : {false, true}) {
        // With policy false, polkitd runs without the action installed; with policy true, the
        // action is installed but polkitd is not running. Both must give the same status.
        PolkitSandbox sandbox({.installPolicy = policy, .runPolkit = !policy});
        BlessTestBed bed;
        const auto probe = userProbe(bed);
        ASSERT_EQ(ask(*probe, "create"), "status 0");
        EXPECT_EQ(ask(*probe, "copy 3"), "status -60008") << (policy ? "polkit not running" : "action not installed");
    }
}

TEST_F(PolkitTest, withoutASystemBusTheAnswerIsInternal)
{
    BlessTestBed bed;
    // No sandbox is built here. The probe's system bus address names a socket path that does not
    // exist inside the root, so it cannot connect.
    const auto probe = userProbe(bed, {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (bed.root() / "no-bus").string()});
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    EXPECT_EQ(ask(*probe, "copy 3"), "status -60008");
}

TEST_F(PolkitTest, anAgentAnsweringTheRightPasswordGrantsTheRightWhichIsKept)
{
    PolkitSandbox sandbox({});
    BlessTestBed bed;
    const auto probe = userProbe(bed);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    {
        PasswordAgent agent(probe->pid());
        // polkitd must have registered the agent before the copy is sent; otherwise polkit would
        // find no agent to ask.
        ASSERT_TRUE(sandbox.waitForAgent());
        probe->write("copy 3\n");
        EXPECT_EQ(agent.answer(PolkitSandbox::administratorPassword), "COMPLETE");
        EXPECT_EQ(probe->readLine(), "status 0");
    }
    // The agent is gone: a right that needed a prompt would now fail for want of one.
    EXPECT_EQ(ask(*probe, "copy 3"), "status 0");
    // A new authorization still gets status 0 with no agent, so the test expects the earlier grant
    // to outlast the authorization that got it.
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    EXPECT_EQ(ask(*probe, "copy 3"), "status 0");
}

TEST_F(PolkitTest, anAgentAnsweringAWrongPasswordDeniesTheRight)
{
    PolkitSandbox sandbox({});
    BlessTestBed bed;
    const auto probe = userProbe(bed);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    PasswordAgent agent(probe->pid());
    ASSERT_TRUE(sandbox.waitForAgent());
    probe->write("copy 3\n");
    EXPECT_EQ(agent.answer("not the password"), "FAILED");
    EXPECT_EQ(probe->readLine(), "status -60005");
}

TEST_F(PolkitTest, aDismissedDialogCancelsAndTheNextRequestAsksAgain)
{
    PolkitSandbox sandbox({});
    BlessTestBed bed;
    const auto probe = userProbe(bed);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    // dismissing_agent runs as qvuser for the probe's pid and prints "registered" only after
    // polkit accepts it, so both copies below are put to it.
    TestProcess agent(PolkitSandbox::asUser(
        {(buildFolder() / "platform/servicemanagement/tests/dismissing_agent").string(), std::to_string(probe->pid())}));
    ASSERT_EQ(agent.readLine(), "registered");
    EXPECT_EQ(ask(*probe, "copy 3"), "status -60006");
    EXPECT_EQ(ask(*probe, "copy 3"), "status -60006");
    // Two "asked" lines show that polkit asked the agent again on the second request instead of
    // remembering the dismissal.
    EXPECT_EQ(agent.readLine(), "asked");
    EXPECT_EQ(agent.readLine(), "asked");
}

TEST_F(PolkitTest, blessingThroughPkexecReusesTheRightWithoutASecondPrompt)
{
    PolkitSandbox sandbox({});
    BlessTestBed bed;
    // The helper's configuration names this bed's root, so the blessing lands there and handshake
    // reaches the daemon started from it.
    sandbox.installBlessHelper(bed.root());
    const auto probe = userProbe(bed);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    {
        PasswordAgent agent(probe->pid());
        ASSERT_TRUE(sandbox.waitForAgent());
        probe->write("copy 3\n");
        EXPECT_EQ(agent.answer(PolkitSandbox::administratorPassword), "COMPLETE");
        ASSERT_EQ(probe->readLine(), "status 0");
    }
    EXPECT_EQ(ask(*probe, "bless " + std::string(daemonLabel)), "blessed");
    EXPECT_EQ(bed.handshake(), "handshake {\"currentVersion\":\"" QV_PROJECT_VERSION "\"}");
}

TEST_F(PolkitTest, givingUpAuthorizationWhileTheAgentAsksClosesItsDialogAndBlessesNothing)
{
    PolkitSandbox sandbox({});
    BlessTestBed bed;
    sandbox.installBlessHelper(bed.root());
    const auto probe = userProbe(bed);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    PasswordAgent agent(probe->pid());
    ASSERT_TRUE(sandbox.waitForAgent());
    probe->write("copy 3\n");
    // Waiting for the prompt first makes the cancel arrive while polkit is asking, not before the
    // copy gets there.
    ASSERT_TRUE(agent.waitForPrompt());
    // The probe reads the cancel on its main thread while the copy thread still waits, so the
    // status line that follows is the copy's answer.
    probe->write("cancel\n");
    EXPECT_EQ(probe->readLine(), "status -60006");
    // polkit dropped the check: the right password typed now grants nothing, to this process or any.
    EXPECT_NE(agent.type(PolkitSandbox::administratorPassword, std::chrono::seconds(3)), "COMPLETE");
    // pkcheck asks polkit directly about the probe's pid and must fail, showing no grant was left
    // behind after the cancel.
    TestProcess check({"/usr/bin/pkcheck", "--action-id", "com.quorvel.QVInstallerApp.bless", "--process", std::to_string(probe->pid())});
    EXPECT_NE(check.finish(), 0);
    EXPECT_THAT(ask(*probe, "bless " + std::string(daemonLabel)), StartsWith("error CFErrorDomainLaunchd 4 "));
    EXPECT_EQ(ask(*probe, "copy 3"), "status -60006");
    EXPECT_FALSE(fs::exists(bed.blessedHelper()));
}

TEST_F(PolkitTest, blessingWithoutTheRightIsRefusedBeforePkexec)
{
    PolkitSandbox sandbox({.rules = refuseUser});
    BlessTestBed bed;
    sandbox.installBlessHelper(bed.root());
    const auto probe = userProbe(bed);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    EXPECT_EQ(ask(*probe, "copy 3"), "status -60005");
    EXPECT_THAT(ask(*probe, "bless " + std::string(daemonLabel)), StartsWith("error CFErrorDomainLaunchd 4 "));
    EXPECT_FALSE(fs::exists(bed.blessedHelper()));
}

TEST_F(PolkitTest, blessingWithoutTheInstalledBlessHelperSaysSo)
{
    PolkitSandbox sandbox({.rules = allowUser});
    BlessTestBed bed;
    // The prefix is covered but nothing is installed into it, so the bless helper's path does not
    // exist.
    sandbox.emptyInstallPrefix();
    const auto probe = userProbe(bed);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    ASSERT_EQ(ask(*probe, "copy 3"), "status 0");
    EXPECT_THAT(ask(*probe, "bless " + std::string(daemonLabel)),
                StartsWith("error CFErrorDomainLaunchd 5 The bless helper " QV_BLESS_HELPER_PATH " is not installed"));
    EXPECT_FALSE(fs::exists(bed.root() / "Library/PrivilegedHelperTools"));
}

struct HelperCallCase {
    const char* name;
    std::string label;
    std::string answer;
};

class BlessHelperCallTest : public PolkitTest, public ::testing::WithParamInterface<HelperCallCase> {};

TEST_P(BlessHelperCallTest, theBlessHelperTrustsNothingFromItsCaller)
{
    // polkit lets the user run the helper; the helper itself must still refuse this caller.
    PolkitSandbox sandbox({.rules = allowUser});
    BlessTestBed bed;
    sandbox.installBlessHelper(bed.root());
    // pkexec is called directly as the user, with its own prompting turned off. allowUser lets it
    // through, so only the helper's own checks can refuse.
    TestProcess pkexec(PolkitSandbox::asUser({"/usr/bin/pkexec", "--disable-internal-agent", QV_BLESS_HELPER_PATH, GetParam().label}));
    EXPECT_THAT(pkexec.readLine().value_or("(no answer)"), StartsWith(GetParam().answer));
    EXPECT_EQ(pkexec.finish(), 1);
    EXPECT_FALSE(fs::exists(bed.root() / "Library/PrivilegedHelperTools"));
}

TEST_F(PolkitTest, theBlessHelperRefusesAnUnsignedCallerInsideABundle)
{
    // A shell copied into a bundle runs pkexec itself, past the application's own checks.
    PolkitSandbox sandbox({.rules = allowUser});
    BlessTestBed bed;
    sandbox.installBlessHelper(bed.root());
    // /bin/sh becomes the bundle's program, so the caller runs from inside a bundle without being
    // the signed application.
    const fs::path bundle = bed.makeBundle(buildFolder() / "daemon/qvinstallerd", "/bin/sh");
    TestProcess shell(PolkitSandbox::asUser({(bundle / "Contents/MacOS/QVInstallerApp").string(), "-c",
                                             std::string("/usr/bin/pkexec --disable-internal-agent " QV_BLESS_HELPER_PATH " ") + daemonLabel + "; :"}));
    EXPECT_THAT(shell.readLine().value_or("(no answer)"),
                StartsWith("error 3 The bundle's Info.plist is not vouched for by its program's signature"));
    EXPECT_EQ(shell.finish(), 0);
    EXPECT_FALSE(fs::exists(bed.root() / "Library/PrivilegedHelperTools"));
}

/// A line of the process's /proc status, such as "SigIgn"; empty when the process is gone.
std::string statusLine(pid_t pid, const std::string& key)
{
    // A line reads like "SigIgn:" followed by a tab and the value. The tab is returned with the
    // value, and stoull later skips it.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

bool hasCapability(int capability)
{
    // CapEff is a hexadecimal mask in which bit n stands for capability n.
    return (std::stoull(statusLine(::getpid(), "CapEff"), nullptr, 16) & (1ull << capability)) != 0;
}

/// The soft limit of open files of a process.
rlim_t openFilesLimit(pid_t pid)
{
    rlimit limit {};
    // Returns 0 when prlimit fails, for example because the process is gone.
    return ::prlimit(pid, RLIMIT_NOFILE, nullptr, &limit) == 0 ? limit.rlim_cur : 0;
}

/// The open-files limit a root service gets here: the fixed one, or as much of it as a root without
/// CAP_SYS_RESOURCE (a container's) may have.
rlim_t serviceOpenFilesLimit()
{
    rlimit own {};
    ::getrlimit(RLIMIT_NOFILE, &own);
    // Example: without CAP_SYS_RESOURCE and with a hard limit of 4096 in this process, min(65536,
    // 4096) makes 4096 the expected limit; with the capability it is 65536.
    return hasCapability(CAP_SYS_RESOURCE) ? 65536 : std::min<rlim_t>(65536, own.rlim_max);
}

pid_t processRunning(const fs::path& program)
{
    // read_symlink with an error code gives an empty path for entries it cannot read, so those
    // never match. The numeric folder name is the pid, and 0 means none was found.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) == program)
            return std::stoi(entry.path().filename().string());
    }
    return 0;
}

bool blocksOrIgnoresTerm(const std::string& hexMask)
{
    // Signal n is bit n-1 of the mask, so SIGTERM, 15 on Linux, is bit 14.
    return (std::stoull(hexMask, nullptr, 16) & (1ull << (SIGTERM - 1))) != 0;
}

/// Expects the process to run at the system's default priorities on every processor this test may
/// use. Without CAP_SYS_NICE (a container's root) a lowered priority cannot be raised again.
void expectDefaultScheduling(pid_t process)
{
    // Only with CAP_SYS_NICE could a lowered nice value or idle policy have been raised again, so
    // only then are they checked.
    if (hasCapability(CAP_SYS_NICE)) {
        EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(process)), 0);
        EXPECT_EQ(::sched_getscheduler(process), SCHED_OTHER);
    }
    // ioprio_get has no glibc wrapper, so it is called through syscall.
    const long ioPriority = ::syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, process);
    EXPECT_NE(IOPRIO_PRIO_CLASS(ioPriority), IOPRIO_CLASS_IDLE);
    cpu_set_t own;
    cpu_set_t its;
    ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
    ASSERT_EQ(::sched_getaffinity(process, sizeof its, &its), 0);
    // The daemon must be allowed every processor this test may use. Under taskset -c 0 its mask
    // holds only processor 0, so the intersection equals this test's own mask only on a
    // single-processor machine.
    cpu_set_t shared;
    CPU_AND(&shared, &own, &its);
    EXPECT_TRUE(CPU_EQUAL(&shared, &own)) << "runs on " << CPU_COUNT(&its) << " of " << CPU_COUNT(&own) << " processors";
}

struct InheritedStateCase {
    const char* name;
    std::vector<std::string> wrap;
};

class InheritedStateTest : public PolkitTest, public ::testing::WithParamInterface<InheritedStateCase> {};

TEST_P(InheritedStateTest, whatTheCallerLeftInItsProcessDoesNotReachRoot)
{
    PolkitSandbox sandbox({.rules = allowUser});
    BlessTestBed bed;
    sandbox.installBlessHelper(bed.root());
    // An interrupted earlier blessing left its temporary copy.
    fs::create_directories(bed.blessedHelper().parent_path());
    // The test expects blessing to remove this file and leave the folder holding the helper alone.
    const fs::path leftover = bed.blessedHelper().parent_path() / ("." + std::string(daemonLabel) + ".Ab3xYz");
    std::ofstream(leftover) << "half a daemon";
    // In the sh cases the probe's path becomes $0 and is exec'd after the umask, limit or trap is
    // set, so the probe inherits that state.
    const auto probe = bed.probe(bed.makeBundle(buildFolder() / "daemon/qvinstallerd"), PolkitSandbox::asUser(GetParam().wrap));
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    ASSERT_EQ(ask(*probe, "copy 3"), "status 0");
    ASSERT_EQ(ask(*probe, "bless " + std::string(daemonLabel)), "blessed");

    // Each of these folders must be 0755 even when the caller's umask is 077.
    for (const char* folder : {"Library", "Library/LaunchDaemons", "Library/PrivilegedHelperTools", "etc", "etc/systemd",
                               "etc/systemd/system", "run"})
        EXPECT_EQ(fs::status(bed.root() / folder).permissions(), fs::perms(0755)) << folder;
    EXPECT_EQ(fs::status(bed.blessedHelper()).permissions(), fs::perms(0755));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(bed.blessedHelper().parent_path()), {}),
              std::vector<fs::path>{bed.blessedHelper()});
    const pid_t daemon = processRunning(bed.blessedHelper());
    ASSERT_NE(daemon, 0);
    // SigIgn must be all zero, so no trap '' TERM or XFSZ from the caller survives into the
    // daemon.
    EXPECT_EQ(std::stoull(statusLine(daemon, "SigIgn"), nullptr, 16), 0u) << "the daemon starts with signals ignored";
    EXPECT_FALSE(blocksOrIgnoresTerm(statusLine(daemon, "SigBlk")));
    // The caller's lowered soft limits, such as 40 open files, must not carry over to the daemon.
    EXPECT_EQ(openFilesLimit(daemon), serviceOpenFilesLimit());
    expectDefaultScheduling(daemon);
    EXPECT_EQ(bed.handshake(), "handshake {\"currentVersion\":\"" QV_PROJECT_VERSION "\"}");
    EXPECT_EQ(probe->finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    CallerStates, InheritedStateTest,
    // Soft limits: a container's root cannot raise a hard one again.
    ::testing::Values(InheritedStateCase{"umaskClosedToOthers", {"/bin/sh", "-c", "umask 077; exec \"$0\""}},
                      InheritedStateCase{"fewDescriptors", {"/bin/sh", "-c", "ulimit -Sn 40; exec \"$0\""}},
                      InheritedStateCase{"fileSizeLimit", {"/bin/sh", "-c", "ulimit -Sf 64; exec \"$0\""}},
                      InheritedStateCase{"terminationIgnored", {"/bin/sh", "-c", "trap '' TERM; exec \"$0\""}},
                      InheritedStateCase{"fileSizeSignalIgnored", {"/bin/sh", "-c", "trap '' XFSZ; exec \"$0\""}},
                      InheritedStateCase{"lowestPriority", {"/usr/bin/nice", "-n", "19"}},
                      InheritedStateCase{"idleScheduler", {"/usr/bin/chrt", "--idle", "0"}},
                      InheritedStateCase{"idleDiskScheduler", {"/usr/bin/ionice", "-c", "3"}},
                      InheritedStateCase{"oneProcessor", {"/usr/bin/taskset", "-c", "0"}},
                      InheritedStateCase{"terminationBlocked",
                                         {"/usr/bin/python3", "-c",
                                          "import os, signal, sys; signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM]); "
                                          "os.execv(sys.argv[1], sys.argv[1:])"}}),
    [](const ::testing::TestParamInfo<InheritedStateCase>& testCase) { return std::string(testCase.param.name); });

struct SealCase {
    const char* name;
    BlessTestBed::InfoPlistEdit edit;
    std::string request;
};

class SealedRequirementTest : public PolkitTest, public ::testing::WithParamInterface<SealCase> {};

TEST_P(SealedRequirementTest, theRequirementOfTheHelperComesOnlyFromTheSealedInfoPlist)
{
    // A helper of another team under the same anchor, with the bundle's requirement weakened to let it
    // in: the application refuses it, and so does the bless helper for a caller that skips that check.
    PolkitSandbox sandbox({.rules = allowUser});
    BlessTestBed bed;
    sandbox.installBlessHelper(bed.root());
    // The other team's helper is made beside the root, not inside it, and removed once it has been
    // copied into the bundle.
    const fs::path otherTeamsHelper = bed.root().parent_path() / (bed.root().filename().string() + "-other-team");
    fs::copy_file(buildFolder() / "daemon/qvinstallerd", otherTeamsHelper);
    // The copy is signed with the other team's key and chain but keeps the daemon's label as its
    // identifier, which is all the weakened requirement asks for.
    TestProcess sign({(buildFolder() / "qvcodesign/qvcodesign").string(), "--sign", "--key",
                      (buildFolder() / "codesign/identities/other-team/key.pem").string(), "--chain",
                      (buildFolder() / "codesign/identities/other-team/chain.pem").string(), "--identifier", daemonLabel,
                      otherTeamsHelper.string()});
    ASSERT_EQ(sign.finish(), 0);
    const fs::path bundle = bed.makeBundle(otherTeamsHelper);
    fs::remove(otherTeamsHelper);
    BlessTestBed::weakenHelperRequirement(bundle, GetParam().edit);
    std::vector<std::string> wrap = PolkitSandbox::asUser({"/usr/bin/env"});
    const auto probe = bed.probe(bundle, wrap);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    ASSERT_EQ(ask(*probe, "copy 3"), "status 0");
    // "bless" goes through the application's own check, while "helper" goes straight to the bless
    // helper; both must give this same refusal.
    EXPECT_THAT(ask(*probe, GetParam().request + " " + daemonLabel),
                StartsWith("error CFErrorDomainLaunchd 3 The bundle's Info.plist is not vouched for by its program's signature"));
    EXPECT_FALSE(fs::exists(bed.root() / "Library/PrivilegedHelperTools"));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SealedRequirementTest,
    ::testing::Values(SealCase{"rewrittenBeforeTheApplicationsCheck", BlessTestBed::InfoPlistEdit::rewriteInPlace, "bless"},
                      SealCase{"replacedBeforeTheApplicationsCheck", BlessTestBed::InfoPlistEdit::replaceFile, "bless"},
                      SealCase{"rewrittenBeforeTheBlessHelpersCheck", BlessTestBed::InfoPlistEdit::rewriteInPlace, "helper"},
                      SealCase{"replacedBeforeTheBlessHelpersCheck", BlessTestBed::InfoPlistEdit::replaceFile, "helper"}),
    [](const ::testing::TestParamInfo<SealCase>& testCase) { return std::string(testCase.param.name); });

/// What a caller can put at its bundle's Info.plist for root to open.
struct UnreadableInfoPlistCase {
    const char* name;
    // plant puts something at the Info.plist path that the bless helper, running as root, must not
    // take as the bundle's Info.plist.
    void (*plant)(const fs::path& infoPlist);
};

class UnreadableInfoPlistTest : public PolkitTest, public ::testing::WithParamInterface<UnreadableInfoPlistCase> {};

TEST_P(UnreadableInfoPlistTest, theBlessHelperAnswersOneMessageForAnyBundleItCannotRead)
{
    // Run past the application's own checks, which read its Info.plist as its own user.
    PolkitSandbox sandbox({.rules = allowUser});
    BlessTestBed bed;
    sandbox.installBlessHelper(bed.root());
    const fs::path bundle = bed.makeBundle(buildFolder() / "daemon/qvinstallerd");
    // makeBundle wrote a real Info.plist, and it is removed so plant can put its own thing at that
    // path.
    fs::remove(bundle / "Contents/Info.plist");
    GetParam().plant(bundle / "Contents/Info.plist");
    const auto probe = bed.probe(bundle, PolkitSandbox::asUser({"/usr/bin/env"}));
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    ASSERT_EQ(ask(*probe, "copy 3"), "status 0");
    EXPECT_EQ(ask(*probe, "helper " + std::string(daemonLabel)),
              "error CFErrorDomainLaunchd 3 The bundle's Info.plist is not vouched for by its program's signature");
    EXPECT_FALSE(fs::exists(bed.root() / "Library/PrivilegedHelperTools"));
}

INSTANTIATE_TEST_SUITE_P(
    Plantings, UnreadableInfoPlistTest,
    ::testing::Values(UnreadableInfoPlistCase{"linkToAFileOutOfSight",
                                              [](const fs::path& infoPlist) {
                                                  // Three parents up from Info.plist is the bundles
                                                  // folder, so the secret sits beside the bundle. Mode
                                                  // 0600 under this root-run test leaves it readable
                                                  // by root alone.
                                                  const fs::path secret = infoPlist.parent_path().parent_path().parent_path() / "secret";
                                                  std::ofstream(secret) << "root's alone";
                                                  ::chmod(secret.c_str(), 0600);
                                                  fs::create_symlink(secret, infoPlist);
                                              }},
                      UnreadableInfoPlistCase{"linkToNothing",
                                              [](const fs::path& infoPlist) { fs::create_symlink("/nonexistent", infoPlist); }},
                      UnreadableInfoPlistCase{"fifoNoOneWrites",
                                              [](const fs::path& infoPlist) { ::mkfifo(infoPlist.c_str(), 0644); }}),
    [](const ::testing::TestParamInfo<UnreadableInfoPlistCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(PolkitTest, theBlessHelperRefusesAConfigurationOthersCanChange)
{
    PolkitSandbox sandbox({.rules = allowUser});
    BlessTestBed bed;
    sandbox.installBlessHelper(bed.root());
    ::chmod(QV_BLESS_HELPER_CONFIGURATION, 0666);
    const auto probe = userProbe(bed);
    ASSERT_EQ(ask(*probe, "create"), "status 0");
    ASSERT_EQ(ask(*probe, "copy 3"), "status 0");
    EXPECT_THAT(ask(*probe, "bless " + std::string(daemonLabel)),
                StartsWith("error CFErrorDomainLaunchd 2 The configuration " QV_BLESS_HELPER_CONFIGURATION " is not root's alone"));
    EXPECT_FALSE(fs::exists(bed.root() / "Library/PrivilegedHelperTools"));
}

// Both unknown labels, including the relative path, expect the same error code.
INSTANTIATE_TEST_SUITE_P(
    Callers, BlessHelperCallTest,
    ::testing::Values(HelperCallCase{"callerOutsideABundle", daemonLabel, "error 5 The caller runs from no application bundle"},
                      HelperCallCase{"labelItDoesNotKnow", "com.quorvel.QVInstallerApp.other", "error 6 "},
                      HelperCallCase{"labelClimbingOut", "../../../etc/passwd", "error 6 "}),
    [](const ::testing::TestParamInfo<HelperCallCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace platform::servicemanagement::testing
