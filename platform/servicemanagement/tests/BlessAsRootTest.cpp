/*
 * Runs blessing as root, end to end, against a scratch platform root made by BlessTestBed. A probe
 * program inside a built bundle creates an authorization, runs the copy command and blesses a
 * label. The tests then check the installed helper, its property list and systemd units, and the
 * running daemon. Refusal tests check that a refused blessing leaves every file as it was. Tests
 * that mount a tmpfs first call enterPrivateMountNamespace, so their mounts stay inside the test.
 */
#include "BlessTestBed.h"
#include "PolkitSandbox.h"

#include "platform/foundation/PropertyList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

namespace platform::servicemanagement::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Reads the whole file as text. A file that cannot be opened gives an empty string.
std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The built daemon. Most tests bless it, and the installed helper must equal it byte for byte.
fs::path daemon()
{
    return buildFolder() / "daemon/qvinstallerd";
}

/// The probe's answer to creating an authorization, obtaining the right and blessing `label`.
std::string blessAsRoot(const BlessTestBed& bed, const fs::path& bundle, const std::string& label = daemonLabel,
                        const std::vector<std::string>& wrap = {})
{
    const auto probe = bed.probe(bundle, wrap);
    // Sends all three commands in one write. The first two answers are the statuses of create and
    // copy; they are checked but not returned. The third line is blessing's own answer.
    probe->write("create\ncopy 3\nbless " + label + "\n");
    EXPECT_EQ(probe->readLine(), "status 0");
    EXPECT_EQ(probe->readLine(), "status 0");
    // A probe that ends without a third line yields "(no answer)", so a comparison fails with
    // readable output instead of an empty value.
    return probe->readLine().value_or("(no answer)");
}

class BlessAsRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Blessing writes into root's folders, so without an effective uid of 0 the test is
        // skipped rather than failed.
        if (::geteuid() != 0)
            GTEST_SKIP() << "blessing installs as root";
        if (!fs::exists(buildFolder() / "app/QVInstallerApp.app/Contents/Info.plist"))
            GTEST_SKIP() << "needs the application's Info.plist (QV_BUILD_APP)";
    }

    /// A copy of the daemon signed again with another test identity or identifier.
    fs::path resigned(const std::string& identity, const std::string& identifier)
    {
        // Each identity and identifier pair gets its own file in the scratch folder. copy_file
        // throws if that file already exists.
        const fs::path copy = scratch_ / (identity + "-" + identifier);
        fs::copy_file(daemon(), copy);
        const fs::path keys = buildFolder() / "codesign/identities" / identity;
        // Re-signs the copy in place with the identity's key and chain, the given identifier and
        // the runtime option. The tool's output is discarded; only its exit status is checked.
        const std::string command = (buildFolder() / "qvcodesign/qvcodesign").string() + " --sign --key " + (keys / "key.pem").string()
                                    + " --chain " + (keys / "chain.pem").string() + " --identifier " + identifier
                                    + " --options runtime " + copy.string() + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return copy;
    }

    // Holds resigned and tampered helpers for the test's lifetime.
    platform::testing::TemporaryFolder scratch_;
};

TEST_F(BlessAsRootTest, installsTheHelperAndItsJobThenTheDaemonAnswers)
{
    BlessTestBed bed;
    EXPECT_EQ(blessAsRoot(bed, bed.makeBundle(daemon())), "blessed");

    struct stat helper {};
    // The installed helper must belong to root and have mode 0755. The 07777 mask keeps the set-id
    // and sticky bits in the comparison, so they must be clear too.
    ASSERT_EQ(::stat(bed.blessedHelper().c_str(), &helper), 0);
    EXPECT_EQ(helper.st_uid, 0u);
    EXPECT_EQ(helper.st_mode & 07777, 0755u);
    EXPECT_EQ(readText(bed.blessedHelper()), readText(daemon()));

    // The installed property list must name the installed helper as Program. RunAtLoad must be
    // present and false, because boolean() gives an optional that is compared with false.
    const auto plist = PropertyList::fromXml(readText(bed.root() / "Library/LaunchDaemons" / (std::string(daemonLabel) + ".plist")));
    EXPECT_EQ(*plist.find("Label")->string(), daemonLabel);
    EXPECT_EQ(*plist.find("Program")->string(), bed.blessedHelper().string());
    EXPECT_EQ(plist.find("RunAtLoad")->boolean(), false);

    const std::string socketUnit = readText(bed.root() / "etc/systemd/system" / (std::string(daemonLabel) + ".socket"));
    // The single Mach service is named like the label, so the socket unit listens on
    // <root>/run/<label>.sock.
    EXPECT_THAT(socketUnit, HasSubstr("ListenStream=" + (bed.root() / "run" / daemonLabel).string() + ".sock\n"));
    const std::string serviceUnit = readText(bed.root() / "etc/systemd/system" / (std::string(daemonLabel) + ".service"));
    EXPECT_THAT(serviceUnit, HasSubstr("ExecStart=\"" + bed.blessedHelper().string() + "\"\n"));
    // With KeepAlive and RunAtLoad false, the service never restarts and has no [Install] section.
    EXPECT_THAT(serviceUnit, HasSubstr("Restart=no\n"));
    EXPECT_THAT(serviceUnit, Not(HasSubstr("[Install]")));

    // A handshake through the socket must reach the daemon, which reports the project version it
    // was built with.
    EXPECT_EQ(bed.handshake(), "handshake {\"currentVersion\":\"" QV_PROJECT_VERSION "\"}");
}

TEST_F(BlessAsRootTest, blessingAgainReplacesTheRunningDaemon)
{
    BlessTestBed bed;
    const fs::path bundle = bed.makeBundle(daemon());
    ASSERT_EQ(blessAsRoot(bed, bundle), "blessed");
    // This client talks to the first daemon, pointed at the scratch root by QV_PLATFORM_ROOT. It
    // records the daemon's answer to peer after its handshake.
    TestProcess first({(buildFolder() / "daemon/tests/qvdaemon_test_client").string()},
                      std::map<std::string, std::string>{{"QV_PLATFORM_ROOT", bed.root().string()}});
    first.write("handshake\npeer\n");
    first.readLine();
    const auto firstPeer = first.readLine();

    // Blessing the same bundle again must replace the running daemon, and the first client is then
    // expected to exit with status 0.
    ASSERT_EQ(blessAsRoot(bed, bundle), "blessed");
    EXPECT_EQ(first.finish(), 0);
    TestProcess second({(buildFolder() / "daemon/tests/qvdaemon_test_client").string()},
                       std::map<std::string, std::string>{{"QV_PLATFORM_ROOT", bed.root().string()}});
    second.write("handshake\npeer\n");
    EXPECT_THAT(second.readLine().value_or(""), StartsWith("handshake {"));
    // A new client must get a handshake and a peer answer that differs from the first client's.
    EXPECT_NE(second.readLine(), firstPeer);
}

TEST_F(BlessAsRootTest, blessingLeavesAloneAProgramAtTheSamePathOnAnotherFileSystem)
{
    BlessTestBed bed;
    const fs::path bundle = bed.makeBundle(daemon());
    ASSERT_EQ(blessAsRoot(bed, bundle), "blessed");
    // Another mount namespace, whose helper folder is a file system of its own, runs a program of its
    // own at the blessed helper's path: not the file this blessing replaces.
    const std::string helper = bed.blessedHelper().string();
    const std::string folder = bed.blessedHelper().parent_path().string();
    // unshare gives the shell its own mount namespace with private propagation. The tmpfs over the
    // helper folder, and the copy of cat placed at the helper's path, therefore exist only in that
    // namespace. exec then runs cat in place of the shell.
    TestProcess other({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                       "mount -t tmpfs tmpfs '" + folder + "' && cp /bin/cat '" + helper + "' && echo ready && exec '"
                           + helper + "'"},
                      std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}});
    ASSERT_EQ(other.readLine(), "ready");
    // Compares the other process's /proc exe link with the helper path. A read error gives an
    // empty path and so false.
    const auto running = [&] {
        std::error_code error;
        return fs::read_symlink("/proc/" + std::to_string(other.pid()) + "/exe", error) == bed.blessedHelper();
    };
    // Waits up to about two seconds, in 1 ms steps, for the exec after "ready" to take effect.
    for (int waited = 0; !running() && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(running());

    ASSERT_EQ(blessAsRoot(bed, bundle), "blessed");
    // Blessing again must leave this program running, although its exe link names the same path as
    // the replaced helper.
    EXPECT_TRUE(running()) << "the other namespace's program was stopped";
}

/// The process ID and session of a process, from /proc/<pid>/stat.
struct ProcessIds {
    // Parent process ID: the fourth field of /proc/<pid>/stat.
    pid_t parent;
    // Session ID: the sixth field.
    pid_t session;
};

ProcessIds processIds(pid_t pid)
{
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may contain spaces or ')'. Parsing therefore starts after
    // the last ')', and the +2 skips it and the space after it. The fields then run: state,
    // parent, process group, session.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state;
    ProcessIds ids{};
    // The process group is read only to get past it to the session.
    pid_t group = 0;
    fields >> state >> ids.parent >> group >> ids.session;
    return ids;
}

/// The process running the blessed helper of a root.
std::optional<pid_t> runningHelper(const BlessTestBed& bed)
{
    // Scans every /proc entry for a process whose exe link is the installed helper and returns the
    // first match. Non-process entries, and links that cannot be read, give an empty path and are
    // passed over.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) == bed.blessedHelper())
            return std::stoi(entry.path().filename().string());
    }
    return std::nullopt;
}

TEST_F(BlessAsRootTest, theDaemonRunsDetachedInASessionItDoesNotLeadWithOnlyThePlatformRoot)
{
    BlessTestBed bed;
    // The probe is kept alive, unlike in blessAsRoot, so its pid and session can be compared with
    // the helper's.
    const auto probe = bed.probe(bed.makeBundle(daemon()));
    probe->write("create\ncopy 3\nbless " + std::string(daemonLabel) + "\n");
    probe->readLine();
    probe->readLine();
    ASSERT_EQ(probe->readLine(), "blessed");
    const auto helper = runningHelper(bed);
    ASSERT_TRUE(helper);

    const ProcessIds ids = processIds(*helper);
    // The helper must not be the probe's child and must not share the probe's session.
    EXPECT_NE(ids.parent, probe->pid());
    EXPECT_NE(ids.session, processIds(probe->pid()).session);
    // The helper must not lead its own session either.
    EXPECT_NE(ids.session, *helper);
    const std::string process = "/proc/" + std::to_string(*helper);
    // The environment must hold only the NUL-terminated QV_PLATFORM_ROOT entry, with nothing
    // inherited from the probe.
    EXPECT_EQ(readText(process + "/environ"), "QV_PLATFORM_ROOT=" + bed.root().string() + '\0');
    // The working folder must be /, and all three standard descriptors must be on /dev/null.
    EXPECT_EQ(fs::read_symlink(process + "/cwd"), "/");
    for (const char* standard : {"0", "1", "2"})
        EXPECT_EQ(fs::read_symlink(process + "/fd/" + standard), "/dev/null") << standard;
    // Whatever blessing itself ignores while it writes stays with blessing.
    const std::string status = readText(process + "/status");
    // SigIgn, the mask of ignored signals, must be all zero, so no signal is ignored in the
    // daemon.
    EXPECT_THAT(status, HasSubstr("\nSigIgn:\t0000000000000000\n"));
}

TEST_F(BlessAsRootTest, aHelperThatCannotRunIsReportedNotStarted)
{
    enterPrivateMountNamespace();
    BlessTestBed bed;
    fs::create_directories(bed.root() / "Library/PrivilegedHelperTools");
    // A noexec tmpfs over the helper folder lets the helper be written but not run, so starting it
    // fails with EACCES.
    ASSERT_EQ(::mount("tmpfs", (bed.root() / "Library/PrivilegedHelperTools").c_str(), "tmpfs", MS_NOEXEC, "mode=0755"), 0);
    // Code 7 is serviceUnavailable. The message names the helper that could not be started and the
    // errno text.
    EXPECT_THAT(blessAsRoot(bed, bed.makeBundle(daemon())),
                StartsWith("error CFErrorDomainLaunchd 7 Could not start " + bed.blessedHelper().string() + ": Permission denied"));
}

TEST_F(BlessAsRootTest, aRootCallersUmaskLeavesWhatItMakesOpenToEveryone)
{
    BlessTestBed bed;
    // The probe runs under a shell that sets umask 077 and then execs it, so blessing inherits
    // that umask.
    ASSERT_EQ(blessAsRoot(bed, bed.makeBundle(daemon()), daemonLabel, {"/bin/sh", "-c", "umask 077; exec \"$0\""}), "blessed");
    // Each folder blessing creates under the root must still be 0755. The daemon must still
    // answer, so that other users' clients can reach it.
    for (const char* made : {"Library/LaunchDaemons", "Library/PrivilegedHelperTools", "etc", "etc/systemd", "etc/systemd/system", "run"})
        EXPECT_EQ(fs::status(bed.root() / made).permissions(), fs::perms(0755)) << made;
    EXPECT_EQ(bed.handshake(), "handshake {\"currentVersion\":\"" QV_PROJECT_VERSION "\"}");
}

// One refused blessing: the helper to put in the bundle, the probe and the label to bless, and the
// error code expected. infoPlistEdit and plant alter the bundle or the root after the bundle is
// made.
struct Refusal {
    // The test's name suffix, returned by the instantiation's name generator.
    const char* name;
    std::string label;
    std::string helper;   // "" none, "daemon", "unsigned", "tampered", "other-team", "other-identifier"
    std::string probe;
    // The SMErrorCode number expected in the answer.
    long code;
    // When set, weakenHelperRequirement applies this kind of edit to the bundle's Info.plist.
    std::optional<BlessTestBed::InfoPlistEdit> infoPlistEdit = std::nullopt;
    /// What else the caller lays out, in the platform root or the bundle, once the bundle is made.
    void (*plant)(const fs::path& root, const fs::path& bundle) = nullptr;
    /// The whole message, where it must be the same whatever the cause.
    std::string message = "";
};

// Owner given to the planted folder and link, so that they belong to a user other than root.
constexpr uid_t otherUser = 65534;

// Reuses BlessAsRootTest's root and Info.plist skips, and its scratch folder for resigned helpers.
class BlessRefusalTest : public BlessAsRootTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BlessRefusalTest, refusesAndLeavesTheOlderHelperAndNothingElse)
{
    const Refusal& refusal = GetParam();
    BlessTestBed bed;
    fs::path helper;
    // An empty helper name matches no branch and leaves the helper path empty.
    if (refusal.helper == "daemon") {
        helper = daemon();
    } else if (refusal.helper == "unsigned") {
        helper = buildFolder() / "daemon/tests/qvdaemon_test_client_unsigned";
    } else if (refusal.helper == "tampered") {
        // Overwrites one byte at offset 4096 of a copy of the signed daemon, after it was signed.
        helper = scratch_ / "tampered";
        fs::copy_file(daemon(), helper);
        std::fstream file(helper, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);
        file.put('\x5a');
    } else if (refusal.helper == "other-team") {
        helper = resigned("other-team", daemonLabel);
    } else if (refusal.helper == "other-identifier") {
        helper = resigned("developer-id", "com.quorvel.QVInstallerApp");
    }
    fs::create_directories(bed.blessedHelper().parent_path());
    // An older helper at the installed path must survive every refusal unchanged.
    std::ofstream(bed.blessedHelper()) << "older helper";
    const fs::path bundle = bed.makeBundle(helper, refusal.probe);
    if (refusal.infoPlistEdit)
        BlessTestBed::weakenHelperRequirement(bundle, *refusal.infoPlistEdit);
    if (refusal.plant)
        refusal.plant(bed.root(), bundle);
    // The snapshot is taken after all planting, so only blessing's own changes are compared.
    const auto before = bed.files();

    const std::string answer = blessAsRoot(bed, bundle, refusal.label);

    const std::string refused = "error CFErrorDomainLaunchd " + std::to_string(refusal.code) + " ";
    // Without a fixed message only the code is checked. With one, the whole answer must match:
    // code 5 gives "error CFErrorDomainLaunchd 5 " followed by the message.
    if (refusal.message.empty())
        EXPECT_THAT(answer, StartsWith(refused));
    else
        EXPECT_EQ(answer, refused + refusal.message);
    EXPECT_EQ(readText(bed.blessedHelper()), "older helper");
    EXPECT_EQ(bed.files(), before);
}

// The expected codes are as follows. Code 5 (toolNotValid) covers a missing helper, a label the
// bundle does not carry and a helper reached through a link. Code 3 (invalidSignature) covers each
// signing or requirement failure. Code 2 (internalFailure) covers a folder that fails the trust
// walk.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BlessRefusalTest,
    ::testing::Values(Refusal{"missingHelper", daemonLabel, "", "bless_probe", 5},
                      Refusal{"unsignedHelper", daemonLabel, "unsigned", "bless_probe", 3},
                      Refusal{"tamperedHelper", daemonLabel, "tampered", "bless_probe", 3},
                      Refusal{"helperOfAnotherTeam", daemonLabel, "other-team", "bless_probe", 3},
                      Refusal{"helperSignedForAnotherIdentifier", daemonLabel, "other-identifier", "bless_probe", 3},
                      Refusal{"applicationNotAnAuthorizedClient", daemonLabel, "daemon", "bless_probe_intruder", 3},
                      Refusal{"labelClimbingOutOfTheBundle", "../../../tmp/x", "daemon", "bless_probe", 5},
                      Refusal{"labelTheBundleDoesNotName", "com.quorvel.QVInstallerApp.other", "daemon", "bless_probe", 5},
                      Refusal{"requirementRewrittenForAnotherTeamsHelper", daemonLabel, "other-team", "bless_probe", 3,
                              BlessTestBed::InfoPlistEdit::rewriteInPlace},
                      Refusal{"infoPlistReplacedForAnotherTeamsHelper", daemonLabel, "other-team", "bless_probe", 3,
                              BlessTestBed::InfoPlistEdit::replaceFile},
                      // Root's link leads through another user's folder, whose own link leads to a
                      // folder of root's where the property list would land.
                      Refusal{"launchDaemonsLinkedThroughAnotherUsersFolder", daemonLabel, "daemon", "bless_probe", 2, std::nullopt,
                              [](const fs::path& root, const fs::path&) {
                                  // elsewhere is root's folder at the end of the chain. att and
                                  // its link ld are then handed to another user.
                                  fs::create_directories(root / "elsewhere");
                                  fs::create_directories(root / "att");
                                  ::chown((root / "att").c_str(), otherUser, otherUser);
                                  fs::create_directory_symlink(root / "elsewhere", root / "att/ld");
                                  ::lchown((root / "att/ld").c_str(), otherUser, otherUser);
                                  fs::create_directories(root / "Library");
                                  // Library/LaunchDaemons is root's link to att/ld. The trust walk
                                  // therefore meets another user's link inside another user's
                                  // folder, and refuses before anything is written.
                                  fs::create_directory_symlink(root / "att/ld", root / "Library/LaunchDaemons");
                              }},
                      Refusal{"helperInAFolderReachedByALink", daemonLabel, "daemon", "bless_probe", 5, std::nullopt,
                              [](const fs::path&, const fs::path& bundle) {
                                  // Moves the bundle's Contents/Library out beside the bundle and
                                  // links it back, so the helper can be reached only through a
                                  // link.
                                  const fs::path elsewhere = bundle.parent_path() / "Library";
                                  fs::rename(bundle / "Contents/Library", elsewhere);
                                  fs::create_directory_symlink(elsewhere, bundle / "Contents/Library");
                              },
                              std::string("The bundle carries no helper ") + daemonLabel}),
    [](const ::testing::TestParamInfo<Refusal>& testCase) { return std::string(testCase.param.name); });

TEST_F(BlessAsRootTest, refusesARootThatOthersCanWrite)
{
    BlessTestBed bed;
    ::chmod(bed.root().c_str(), 0777);
    // With the root writable by everyone, the trust walk refuses it. The answer carries refuse's
    // "Will not write under" message with code 2, and no file is made.
    const auto before = bed.files();
    EXPECT_THAT(blessAsRoot(bed, bed.makeBundle(daemon())), StartsWith("error CFErrorDomainLaunchd 2 Will not write under"));
    EXPECT_EQ(bed.files(), before);
}

TEST_F(BlessAsRootTest, aFullDiskLeavesTheOlderHelperInPlace)
{
    // A scratch file system with room for the older helper but not for the new one.
    enterPrivateMountNamespace();
    BlessTestBed bed;
    fs::create_directories(bed.root() / "Library/PrivilegedHelperTools");
    // 256k holds the short older helper but not the daemon, so StagedFile::write fails with "Could
    // not write" once the tmpfs fills.
    ASSERT_EQ(::mount("tmpfs", (bed.root() / "Library/PrivilegedHelperTools").c_str(), "tmpfs", 0, "size=256k,mode=0755"), 0);
    std::ofstream(bed.blessedHelper()) << "older helper";
    const auto before = bed.files();

    EXPECT_THAT(blessAsRoot(bed, bed.makeBundle(daemon())), StartsWith("error CFErrorDomainLaunchd 2 Could not write"));
    // The staged file was never committed, so its destructor removes it, and the folder again
    // holds only the older helper.
    EXPECT_EQ(readText(bed.blessedHelper()), "older helper");
    EXPECT_EQ(bed.files(), before);
}

} // namespace
} // namespace platform::servicemanagement::testing
