/*
 * Gives a test its own polkit without touching the machine. Inside a private mount namespace, it
 * binds scratch folders for polkit's actions and rules, and scratch copies of passwd, shadow and
 * group, over the system's, and covers /run with tmpfs. It then starts a private system bus and,
 * by default, polkitd. Every mount target goes into mounted_, and the destructor stops polkitd,
 * then the bus, then detaches the mounts newest first. installBlessHelper covers the install
 * prefix with tmpfs the same way. PasswordAgent runs pkttyagent as the unprivileged user inside
 * script's pseudoterminal and types at its prompt.
 */
#include "PolkitSandbox.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qv/BuildSettings.h"

#include <fstream>
#include <stdexcept>

namespace platform::servicemanagement::testing {

namespace fs = std::filesystem;

namespace {

// This is written as qvadmin's password field in the sandbox's shadow file.
constexpr const char* administratorHash =
    "$6$qvtestsalt$DY3ymWzFCqCc/tocyzatQaDHzhf10FagIWI8E3zgCJ.OBFf/K4wVX0jE/Ih2FgsDzuD/arCEaCWtH8zHlK54B1";


// Opening in append mode creates a missing file and keeps what was copied in before, so entries
// are added after the existing ones.
void append(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::app) << text;
}

// The 0755 is set explicitly so other users can read and enter the folder, whatever the umask.
fs::path folderIn(const fs::path& parent, const std::string& name)
{
    fs::create_directories(parent / name);
    ::chmod((parent / name).c_str(), 0755);
    return parent / name;
}

} // namespace

void enterPrivateMountNamespace()
{
    // Marking / recursively private stops later mounts from propagating back to the machine's
    // namespace; unsharing alone would leave shared mounts propagating.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        throw std::runtime_error("cannot enter a private mount namespace");
}

// The checks run in order and return the first reason found, so only one missing piece is reported
// at a time.
std::string polkitSandboxUnavailable()
{
    if (::geteuid() != 0)
        return "needs root to mount in a private namespace";
    for (const char* program : {"/usr/lib/polkit-1/polkitd", "/usr/bin/dbus-daemon", "/usr/bin/pkexec", "/usr/bin/pkttyagent",
                                "/usr/bin/script", "/usr/bin/setpriv"})
        if (::access(program, X_OK) != 0)
            return std::string("needs ") + program;
    if (!fs::is_directory("/etc/polkit-1/rules.d"))
        return "needs /etc/polkit-1/rules.d";
    return {};
}

// Order matters here. The namespace comes first so every later mount stays private. The files are
// filled in before they are bound over the system's. /run is covered before the bus starts, since
// the bus needs /run/dbus.
PolkitSandbox::PolkitSandbox(const Options& options)
{
    enterPrivateMountNamespace();
    ::chmod(folder_.path().c_str(), 0755);

    const fs::path actions = folderIn(folder_.path(), "actions");
    if (options.installPolicy)
        fs::copy_file(QV_POLKIT_POLICY, actions / "com.quorvel.QVInstallerApp.policy");
    const fs::path rules = folderIn(folder_.path(), "rules");
    // Rule files run in the lexical order of their names, so the test's rules in "20-" come after
    // this administrator rule in "10-".
    append(rules / "10-qvtest-administrator.rules",
           "polkit.addAdminRule(function(action, subject) { return [\"unix-user:qvadmin\"]; });\n");
    append(rules / "20-qvtest.rules", options.rules);

    const fs::path etc = folderIn(folder_.path(), "etc");
    // The machine's user database is copied first and the test users are appended, so existing
    // accounts such as root still resolve.
    for (const char* file : {"passwd", "shadow", "group"})
        fs::copy_file(fs::path("/etc") / file, etc / file);
    append(etc / "passwd", "qvadmin:x:61000:61000::/nonexistent:/bin/sh\nqvuser:x:61001:61001::/nonexistent:/bin/sh\n");
    append(etc / "shadow", std::string("qvadmin:") + administratorHash + ":20000:0:99999:7:::\nqvuser:!:20000:0:99999:7:::\n");
    append(etc / "group", "qvadmin:x:61000:\nqvuser:x:61001:\n" + std::string(qv::build::appGroup) + ":x:"
                              + std::to_string(applicationGroup) + ":\n");

    bindMount(actions, "/usr/share/polkit-1/actions");
    bindMount(rules, "/etc/polkit-1/rules.d");
    for (const char* file : {"passwd", "shadow", "group"})
        bindMount(etc / file, fs::path("/etc") / file);
    // No service is started on demand: polkit runs only when the test starts it.
    if (fs::is_directory("/usr/share/dbus-1/system-services"))
        bindMount(folderIn(folder_.path(), "services"), "/usr/share/dbus-1/system-services");
    // The machine's /run stays out of reach: the bus's socket, and sockets and files of what the tests start.
    if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        throw std::runtime_error("cannot mount a private /run");
    mounted_.push_back("/run");
    fs::create_directories("/run/dbus");

    // --print-address=1 writes the bus address to stdout, so reading its first line shows the bus
    // is up before polkitd or a probe uses it.
    bus_ = std::make_unique<TestProcess>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--system", "--nofork", "--print-address=1"});
    if (!bus_->readUntil("\n"))
        throw std::runtime_error("the system bus did not start");
    if (options.runPolkit)
        startPolkit();
}

void PolkitSandbox::startPolkit()
{
    polkit_ = std::make_unique<TestProcess>(std::vector<std::string>{"/usr/lib/polkit-1/polkitd"}, std::nullopt, true);
    // polkitd counts as started only once it logs that it owns its bus name.
    if (!polkit_->readUntil("Acquired the name org.freedesktop.PolicyKit1"))
        throw std::runtime_error("polkitd did not start");
}

void PolkitSandbox::servePolicyFrom(const fs::path& folder)
{
    // Binding again over the same target shadows the earlier actions mount. Both targets stay
    // recorded and are detached newest first.
    bindMount(folder, "/usr/share/polkit-1/actions");
    if (!polkit_)
        startPolkit();
}

PolkitSandbox::~PolkitSandbox()
{
    // The children go first so no process still holds files on the mounts. MNT_DETACH detaches a
    // busy mount lazily instead of failing.
    polkit_.reset();
    bus_.reset();
    // Mounted files and folders cannot be removed with the temporary folder until they are let go.
    for (auto target = mounted_.rbegin(); target != mounted_.rend(); ++target)
        ::umount2(target->c_str(), MNT_DETACH);
}

void PolkitSandbox::bindMount(const fs::path& source, const fs::path& target)
{
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        throw std::runtime_error("cannot bind " + source.string() + " over " + target.string());
    mounted_.push_back(target);
}

bool PolkitSandbox::waitForAgent()
{
    // Returns false at once, without waiting, when polkitd was never started.
    return polkit_ && polkit_->readUntil("Registered Authentication Agent").has_value();
}

std::vector<std::string> PolkitSandbox::asUser(const std::vector<std::string>& command)
{
    // 61001 is PolkitSandbox::user. --clear-groups drops root's supplementary groups so only the
    // user's own ids remain.
    std::vector<std::string> words{"/usr/bin/setpriv", "--reuid=61001", "--regid=61001", "--clear-groups", "--"};
    words.insert(words.end(), command.begin(), command.end());
    return words;
}

void PolkitSandbox::emptyInstallPrefix()
{
    const fs::path prefix = QV_INSTALL_PREFIX;
    // rfind at position 0 is a prefix test. The configuration must lie under the prefix so that
    // the tmpfs hides any installed one and installBlessHelper writes onto scratch space.
    if (fs::path(QV_BLESS_HELPER_CONFIGURATION).string().rfind(prefix.string() + "/", 0) != 0)
        throw std::runtime_error("the bless helper's configuration is not under the install prefix " + prefix.string());
    if (::mount("tmpfs", prefix.c_str(), "tmpfs", 0, "mode=0755") != 0)
        throw std::runtime_error("cannot mount over " + prefix.string());
    mounted_.push_back(prefix);
}

void PolkitSandbox::installBlessHelper(const fs::path& platformRoot)
{
    emptyInstallPrefix();
    const fs::path helper = QV_BLESS_HELPER_PATH;
    const fs::path configuration = QV_BLESS_HELPER_CONFIGURATION;
    fs::create_directories(helper.parent_path());
    // copy_file throws if the target exists; the fresh tmpfs mounted above makes sure it does not.
    fs::copy_file(QV_BLESS_HELPER_BUILT, helper);
    fs::create_directories(configuration.parent_path());
    // The configuration names the bed's platform root and allows the one daemon label.
    std::ofstream(configuration) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                    "<key>PlatformRoot</key><string>"
                                 << platformRoot.string()
                                 << "</string>\n<key>Labels</key><array><string>com.quorvel.QVInstallerApp.qvinstallerd</string></array>\n"
                                    "</dict>\n</plist>\n";
    ::chmod(configuration.c_str(), 0644);
}

// script -qfc runs pkttyagent in a pseudoterminal, quietly and flushing each write, with its
// transcript thrown away in /dev/null.
PasswordAgent::PasswordAgent(pid_t subject)
    : process_(PolkitSandbox::asUser(
          {"/usr/bin/script", "-qfc", "/usr/bin/pkttyagent --process " + std::to_string(subject), "/dev/null"}))
{
}

bool PasswordAgent::waitForPrompt()
{
    return process_.readUntil("Password: ").has_value();
}

std::optional<std::string> PasswordAgent::type(const std::string& password, std::chrono::milliseconds limit)
{
    process_.write(password + "\n");
    // The agent ends with a line such as "==== AUTHENTICATION COMPLETE ====". After the opening
    // marker, the text read up to " ====" includes that delimiter, so its last 5 characters are
    // cut, leaving "COMPLETE".
    if (!process_.readUntil("==== AUTHENTICATION ", limit))
        return std::nullopt;
    const auto outcome = process_.readUntil(" ====");
    return outcome ? std::optional(outcome->substr(0, outcome->size() - 5)) : std::nullopt;
}

std::optional<std::string> PasswordAgent::answer(const std::string& password)
{
    if (!waitForPrompt())
        return std::nullopt;
    // pkttyagent turns echo off, discarding what was typed, only after it shows the prompt: a password
    // typed in between is lost, so it is typed again until the agent reports an end.
    for (int attempt = 0; attempt < 10; ++attempt)
        if (const auto outcome = type(password, std::chrono::seconds(3)))
            return outcome;
    return std::nullopt;
}

} // namespace platform::servicemanagement::testing
