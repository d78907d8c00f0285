// Runs one scenario of the installed application as a desktop user takes it: the build installed with
// `cmake --install` into a staging folder, which a private mount namespace puts where the installed
// programs look (the install prefix, /Library); polkit of the test's own with a throwaway administrator;
// and the scenario itself run by the unprivileged user in an X session of its own (session.sh).
// Usage (as root, under with-machine-library.sh):
//   installed_session <build> <artefacts> <scenario> [older-daemon | current-daemon | chrome-for-all-users]
// Exits with the scenario's status; 77 when the machine cannot run it.
#include "BlessTestBed.h"
#include "PolkitSandbox.h"
#include "TestProcess.h"

#include "platform/testsupport/TemporaryFolder.h"
#include "qv/BuildSettings.h"
#include "platform/posix/Subprocess.h"
#include "platform/servicemanagement/JobStarter.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;
using namespace platform::servicemanagement::testing;

namespace {

constexpr int skipped = 77;
constexpr const char* label = "com.quorvel.QVInstallerApp.qvinstallerd";

void mount(const fs::path& source, const fs::path& target, const char* type, unsigned long flags, const char* options)
{
    if (::mount(source.c_str(), target.c_str(), type, flags, options) != 0)
        throw std::runtime_error("cannot mount " + source.string() + " on " + target.string());
}

/// Runs a command with the given environment and this program's standard output and error; its status.
int run(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    try {
        const int status = platform::posix::Subprocess::start({.arguments = command, .environment = variables}).wait();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::system_error&) {
        throw std::runtime_error("cannot run " + command.front());
    }
}

/// The build installed as an administrator installs it, staged in a folder.
void stage(const fs::path& build, const fs::path& folder)
{
    if (run({QV_CMAKE_COMMAND, "--install", build.string()}, {{"DESTDIR", folder.string()}, {"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}}) != 0)
        throw std::runtime_error("cmake --install failed");
}

/// What the installed tree holds, put where the programs were compiled to look.
void putInPlace(const fs::path& staged)
{
    const fs::path prefix = QV_INSTALL_PREFIX;
    mount(staged / prefix.relative_path(), prefix, nullptr, MS_BIND, nullptr);
    // A file system of its own, as a machine's /Library is: the daemons blessed into it are told apart
    // from those of another session at the same path.
    mount("tmpfs", "/Library", "tmpfs", 0, "mode=0755");
    fs::copy(staged / "Library", "/Library", fs::copy_options::recursive);
    // Blessing writes the daemon's units there; the machine's stay out of reach.
    mount("tmpfs", "/etc/systemd/system", "tmpfs", 0, "mode=0755");
    // The session's X socket file stays its own, whatever other sessions run on the machine.
    if (::mkdir("/tmp/.X11-unix", 01777) == 0)
        ::chmod("/tmp/.X11-unix", 01777);
    mount("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777");
}

/// Blesses, as root, a daemon into the platform root `/`, as an earlier run of the application (or of
/// an earlier version of it) would have, and leaves it running.
void blessDaemon(BlessTestBed& bed, const fs::path& daemon)
{
    const fs::path bundle = bed.makeBundle(daemon);
    TestProcess probe({(bundle / "Contents/MacOS/QVInstallerApp").string()}, std::map<std::string, std::string>{});
    probe.write("create\ncopy 3\nbless " + std::string(label) + "\n");
    probe.readLine();
    probe.readLine();
    if (probe.readLine() != "blessed")
        throw std::runtime_error(daemon.string() + " was not blessed");
}

/// The scenario, run by the unprivileged user in an X session of its own.
int runAsUser(const fs::path& build, const fs::path& artefacts, const std::string& scenario, const fs::path& home)
{
    const std::string user = std::to_string(PolkitSandbox::user);
    return run({"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--",
                QV_SESSION_SCRIPT, build.string(), artefacts.string(), scenario, "installed_scenarios.py"},
               {{"PATH", "/usr/bin:/bin"},
                {"HOME", home.string()},
                {"QV_INSTALLED_APPLICATION", QV_INSTALLED_APPLICATION},
                {"QV_APPLICATION_GROUP", qv::build::appGroup},
                {"QV_DISMISSING_AGENT", (build / "platform/servicemanagement/tests/dismissing_agent").string()},
                {"QV_USER_THEME_PLUGIN", QV_USER_THEME_PLUGIN},
                {"QV_ADMINISTRATOR_PASSWORD", PolkitSandbox::administratorPassword}});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::cerr << "usage: installed_session <build> <artefacts> <scenario> [older-daemon | current-daemon | chrome-for-all-users]\n";
        return 2;
    }
    const fs::path build = argv[1];
    const fs::path artefacts = fs::path(argv[2]) / argv[3];
    const std::string scenario = argv[3];
    const std::string preparation = argc == 5 ? argv[4] : "";
    if (const std::string why = polkitSandboxUnavailable(); !why.empty()) {
        std::cerr << "SKIPPED: " << why << "\n";
        return skipped;
    }
    if (!fs::path(QV_BLESS_HELPER_CONFIGURATION).string().starts_with(std::string(QV_INSTALL_PREFIX) + "/")) {
        std::cerr << "SKIPPED: the bless helper's configuration is installed outside the prefix\n";
        return skipped;
    }
    try {
        PolkitSandbox sandbox({.installPolicy = false, .runPolkit = false});
        platform::testing::TemporaryFolder staged;
        ::chmod(staged.path().c_str(), 0755);
        stage(build, staged.path());
        putInPlace(staged.path());
        sandbox.servePolicyFrom(staged / "usr/share/polkit-1/actions");

        BlessTestBed bed;
        if (preparation == "older-daemon")
            blessDaemon(bed, QV_OLDER_DAEMON);
        else if (preparation == "current-daemon")
            blessDaemon(bed, QV_CURRENT_DAEMON);
        else if (preparation == "chrome-for-all-users")
            run({std::string(QV_INSTALL_PREFIX) + "/bin/qvinstaller", "install", "-g", "--chrome"}, {{"PATH", "/usr/bin:/bin"}});

        platform::testing::TemporaryFolder home;
        fs::create_directories(artefacts);
        for (const fs::path& folder : {home.path(), artefacts})
            ::chown(folder.c_str(), PolkitSandbox::user, PolkitSandbox::user);
        const int status = runAsUser(build, artefacts, scenario, home.path());
        platform::servicemanagement::JobStarter::stopOlderInstances(fs::path("/Library/PrivilegedHelperTools") / label);
        return status;
    } catch (const std::exception& error) {
        std::cerr << "installed_session: " << error.what() << "\n";
        return 1;
    }
}
