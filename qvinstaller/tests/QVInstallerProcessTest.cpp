/*
 * Runs the built qvinstaller binary as a separate process against temporary machines. Each test
 * checks the exit status, the exact printed output and the files left under HOME and the platform
 * root. The fixture's run passes only HOME and QV_PLATFORM_ROOT, runUnprivileged wraps the call in
 * setpriv, and filesUnder lists what a run wrote. The tests cover flag order and repeats,
 * replacing links, stopping at failures, missing rights, file modes, terminal output, rejected
 * command lines, help and shell completion. Several tests skip themselves when root, setpriv or a
 * pseudo-terminal is not available, or when a journal is listening.
 */
#include "ProcessRun.h"
#include "TemporaryMachine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace qvinstaller::testing {
namespace {

namespace fs = std::filesystem;

// The tool wraps its result line in these terminal color sequences, and reset ends the color after
// it.
const std::string green = "\x1b[0;32m";
const std::string red = "\x1b[0;31m";
const std::string reset = "\x1b[0;0m";
const std::string success = green + "Installation successful!" + reset + "\n";

/// What the tool prints when installing Chrome failed with `error`.
std::string chromeFailure(const std::string& error)
{
    // Only the first option's progress line comes before the red result line, because nothing is
    // printed for options after a failure.
    return "Installing configuration for chrome...\n" + red + "Installation failed! [" + error + "]" + reset + "\n";
}

/// Runs the built tool with HOME and the platform root inside a temporary machine.
class QVInstallerProcess : public ::testing::Test {
protected:
    ProcessResult run(const std::vector<std::string>& arguments) const
    {
        // QVINSTALLER_PATH is a preprocessor macro naming the tool to run, which becomes argv[0].
        std::vector<std::string> command{QVINSTALLER_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProcess(command, environment());
    }

    /// Runs the tool as the unprivileged user 65534.
    ProcessResult runUnprivileged(const std::vector<std::string>& arguments) const
    {
        // setpriv sets the real and effective user and group to 65534 and clears the supplementary
        // groups, then executes the tool with the remaining arguments.
        std::vector<std::string> command{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", QVINSTALLER_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProcess(command, environment());
    }

    std::map<std::string, std::string> environment() const
    {
        return {{"HOME", machine.home().string()}, {"QV_PLATFORM_ROOT", machine.root().string()}};
    }

    /// Every regular file under a folder, relative to it.
    static std::set<std::string> filesUnder(const fs::path& folder)
    {
        std::set<std::string> files;
        // Directories are left out, so a folder chain with no file in it counts as nothing
        // written. is_directory follows links, so a link to a folder is left out too, and the
        // iterator does not descend into it.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_directory())
                files.insert(fs::relative(entry.path(), folder).string());
        }
        return files;
    }

    TemporaryMachine machine;
};

TEST_F(QVInstallerProcess, InstallsTheRequestedDescriptorsInCommandLineOrder)
{
    // Each case holds the arguments, the exact standard output, and the full sets of files
    // expected under home and under the root. The third case shows a repeated --chrome installed
    // once, in first-seen order. The last case shows that -g may follow the flags and still sends
    // the file to the root.
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        std::set<std::string> homeFiles;
        std::set<std::string> machineFiles;
    };
    // We run as root here: without -g the tool still installs into the caller's own home.
    const Case cases[] = {
        {{"install", "--chrome"}, "Installing configuration for chrome...\n" + success, {chromeUserFile}, {}},
        {{"install", "--edge", "--chrome"},
         "Installing configuration for edge...\nInstalling configuration for chrome...\n" + success,
         {chromeUserFile, edgeUserFile},
         {}},
        {{"install", "--chrome", "--edge", "--chrome"},
         "Installing configuration for chrome...\nInstalling configuration for edge...\n" + success,
         {chromeUserFile, edgeUserFile},
         {}},
        {{"install", "-g", "--chrome", "--edge"},
         "Installing configuration for chrome...\nInstalling configuration for edge...\n" + success,
         {},
         {chromeMachineFile, edgeMachineFile}},
        {{"install", "--edge", "-g"}, "Installing configuration for edge...\n" + success, {}, {edgeMachineFile}},
    };
    // Each case gets its own fresh machine, so files from one case cannot satisfy the next. The
    // trace names the first argument after install.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        TemporaryMachine fresh;
        std::vector<std::string> command{QVINSTALLER_PATH};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const auto result =
            runProcess(command, {{"HOME", fresh.home().string()}, {"QV_PLATFORM_ROOT", fresh.root().string()}});

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        // Exact set equality also proves that nothing else was written: after -g, for instance, no
        // user file exists.
        EXPECT_EQ(filesUnder(fresh.home()), c.homeFiles);
        EXPECT_EQ(filesUnder(fresh.root()), c.machineFiles);
        // Every written file must hold its own browser's descriptor, chosen by the path it was
        // found at.
        for (const std::string& file : c.homeFiles)
            EXPECT_EQ(TemporaryMachine::contents(fresh.home() / file),
                      file == chromeUserFile ? chromeDescriptor : edgeDescriptor);
        for (const std::string& file : c.machineFiles)
            EXPECT_EQ(TemporaryMachine::contents(fresh.root() / file),
                      file == chromeMachineFile ? chromeDescriptor : edgeDescriptor);
    }
}

TEST_F(QVInstallerProcess, ReplacesADescriptorStandingAsALinkWithoutTouchingItsTarget)
{
    const fs::path target = machine.home() / "elsewhere.json";
    TemporaryMachine::write(target, "keep me");
    const fs::path descriptor = machine.home() / chromeUserFile;
    fs::create_directories(descriptor.parent_path());
    // The descriptor path is made a link to a file elsewhere in home, so a write that followed the
    // link would change that file.
    fs::create_symlink(target, descriptor);

    const auto result = run({"install", "--chrome"});

    EXPECT_EQ(result.status, 0) << result.err;
    // The link itself must have been replaced by a regular file with the descriptor, while the
    // target keeps its text.
    EXPECT_FALSE(fs::is_symlink(descriptor));
    EXPECT_EQ(TemporaryMachine::contents(descriptor), chromeDescriptor);
    EXPECT_EQ(TemporaryMachine::contents(target), "keep me");
}

TEST_F(QVInstallerProcess, StopsAtTheFirstFailureWithStatusOne)
{
    // A file where the Chrome folder chain must go makes creating that folder fail.
    TemporaryMachine::write(machine.home() / "Library/Application Support/Google", "in the way");

    // The chrome install fails first, so edge is never attempted.
    const auto result = run({"install", "--chrome", "--edge"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, chromeFailure("Error Domain=NSPOSIXErrorDomain Code=20 \"Not a directory\""));
    // The edge user descriptor must not exist, as the expected "<missing>" contents show.
    EXPECT_EQ(TemporaryMachine::contents(machine.home() / edgeUserFile), "<missing>");
}

TEST_F(QVInstallerProcess, FailedWriteAsRootIsAGenericFailureNotAMatterOfRights)
{
    // Writing into the root's machine folders is expected to succeed only as root, so this case is
    // skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // With no room for a single byte, the folder is made but the descriptor cannot be written. The
    // limit holds for the tool only, whose output goes through a pipe.
    const auto result = runProcess({"bash", "-c", "(trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\") | cat; exit ${PIPESTATUS[0]}",
                                    QVINSTALLER_PATH, "install", "-g", "--chrome"},
                                   environment());

    // The bash wrapper ignores SIGXFSZ and sets a file size limit of zero for the tool only, so
    // the descriptor write fails with an error instead of killing the tool. Piping through cat
    // keeps the tool's output unaffected by the limit, and PIPESTATUS returns the tool's own
    // status. As root, this failure is reported as fileCreationError and not as missing rights,
    // and the folder made before it remains.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, chromeFailure("fileCreationError"));
    EXPECT_TRUE(fs::is_directory(machine.root() / fs::path(chromeMachineFile).parent_path()));
}

TEST_F(QVInstallerProcess, GlobalInstallationByAnUnprivilegedUserFails)
{
    // Both root and a working setpriv are needed to run the tool as user 65534.
    if (!canRunUnprivileged())
        GTEST_SKIP() << "needs root and setpriv to run as user 65534";

    // The machine's folders belong to root and are not writable by others.
    const fs::path support = machine.root() / "Library/Application Support";
    // Only the chain down to Application Support is made, owned by the root user running the test,
    // so user 65534 cannot create anything below it.
    fs::create_directories(support);
    {
        SCOPED_TRACE("descriptor folder missing");
        // With the descriptor folder missing, creating it fails first. That is reported as a plain
        // permission error, not as the rights message.
        const auto result = runUnprivileged({"install", "-g", "--chrome"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, chromeFailure("Error Domain=NSPOSIXErrorDomain Code=13 \"Permission denied\""));
    }
    {
        SCOPED_TRACE("descriptor folder present");
        fs::create_directories(machine.root() / fs::path(chromeMachineFile).parent_path());
        // With the folder present, only the file write fails. This gets the rights message, and
        // --edge is not attempted after it.
        const auto result = runUnprivileged({"install", "-g", "--chrome", "--edge"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "Installing configuration for chrome...\n" + red
                                  + "No permissions to perform installation for all users! Global installation must "
                                    "be performed as root."
                                  + reset + "\n");
        // The descriptor file must not have been created.
        EXPECT_EQ(TemporaryMachine::contents(machine.root() / chromeMachineFile), "<missing>");
    }
}

TEST_F(QVInstallerProcess, GlobalInstallationRefusesALinkPlantedInTheMachineFolders)
{
    // Someone who could write the machine's Library pointed its Application Support folder elsewhere.
    const fs::path planted = machine.home() / "planted";
    // The bait file sits at the path the global chrome descriptor would take if the link were
    // followed.
    const std::string bait = "Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json";
    TemporaryMachine::write(planted / bait, "bait");
    fs::create_directories(machine.root() / "Library");
    // The machine root's Application Support is now a folder link to planted, inside home.
    fs::create_directory_symlink(planted, machine.root() / "Library/Application Support");

    const auto result = run({"install", "-g", "--chrome"});

    // The tool fails with a too-many-links error instead of following the link. planted keeps only
    // its bait, with its text unchanged.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, chromeFailure("Error Domain=NSPOSIXErrorDomain Code=40 \"Too many levels of symbolic links\""));
    EXPECT_EQ(filesUnder(planted), std::set<std::string>{bait});
    EXPECT_EQ(TemporaryMachine::contents(planted / bait), "bait");
}

TEST_F(QVInstallerProcess, GlobalInstallationGivesExplicitModesWhateverTheUmask)
{
    // With umask 000 nothing is masked off, so the modes checked below are exactly the ones the
    // tool asks for.
    const auto result = runProcess({"bash", "-c", "umask 000; exec \"$0\" \"$@\"", QVINSTALLER_PATH, "install", "-g", "--edge"},
                                   environment());
    ASSERT_EQ(result.status, 0) << result.out;
    const auto modeOf = [](const fs::path& path) {
        // lstat measures a link itself, not its target. The mask keeps the permission bits
        // together with setuid, setgid and sticky.
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    };
    // Walks the relative descriptor path from its parent folder up to its top folder. For a path
    // a/b/file.json, the folders checked are a/b and then a, each under the root, and each must
    // have mode 0755.
    for (fs::path folder = fs::path(edgeMachineFile).parent_path(); !folder.empty(); folder = folder.parent_path())
        EXPECT_EQ(modeOf(machine.root() / folder), 0755u) << folder;
    EXPECT_EQ(modeOf(machine.root() / edgeMachineFile), 0644u);
}

TEST_F(QVInstallerProcess, InATerminalWithoutAJournalShowsOnlyItsOwnLinesAndErrors)
{
    if (fs::exists("/run/systemd/journal/socket"))
        GTEST_SKIP() << "a journal listens here, so log lines go there and not to the terminal";
    // Opening and closing a pseudo-terminal first turns a host that has none into a skip rather
    // than a failure.
    if (const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY); terminal < 0)
        GTEST_SKIP() << "no pseudo-terminal can be opened here";
    else
        ::close(terminal);
    struct Case {
        const char* name;
        std::map<std::string, std::string> extra;
        bool blocked;
        std::string shown;
    };
    // On the terminal, a log line starts with the subsystem and category, then the level in
    // brackets.
    const std::string logPrefix = "com.quorvel.QVInstallerApp:qvinstaller ";
    const std::string notADirectory = "Error Domain=NSPOSIXErrorDomain Code=20 \"Not a directory\"";
    // Without QV_LOG_LEVEL the info line is not shown, but the error log line appears before the
    // red result line. With QV_LOG_LEVEL=info, the invocation line comes before the progress line.
    // The terminal returns every line end as "\r\n".
    const Case cases[] = {
        {"quiet success", {}, false, "Installing configuration for chrome...\r\n" + green + "Installation successful!" + reset + "\r\n"},
        {"failure", {}, true,
         "Installing configuration for chrome...\r\n" + logPrefix + "[error] Failed to install extension! [" + notADirectory
             + "]\r\n" + red + "Installation failed! [" + notADirectory + "]" + reset + "\r\n"},
        {"more asked for", {{"QV_LOG_LEVEL", "info"}}, false,
         logPrefix + "[info] Tool invoked with the following options: chrome\r\nInstalling configuration for chrome...\r\n"
             + green + "Installation successful!" + reset + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryMachine fresh;
        // A plain file in place of a folder the chrome descriptor path needs makes the install
        // fail.
        if (c.blocked)
            TemporaryMachine::write(fresh.home() / "Library/Application Support/Google", "in the way");
        // emplace keeps a key already present in extra, and no case sets HOME or the root there.
        auto variables = c.extra;
        variables.emplace("HOME", fresh.home().string());
        variables.emplace("QV_PLATFORM_ROOT", fresh.root().string());
        const auto result = runInTerminal({QVINSTALLER_PATH, "install", "--chrome"}, variables);
        EXPECT_EQ(result.status, c.blocked ? 1 : 0);
        EXPECT_EQ(result.out, c.shown);
    }
}

TEST_F(QVInstallerProcess, RejectsCommandLinesWithStatus64AndWritesNothing)
{
    // The cases are: no option, only -g, unknown flags, a bare word, a flag with no subcommand, an
    // unknown subcommand, and --version, which the root does not offer.
    const std::vector<std::string> cases[] = {
        {"install"}, {"install", "-g"}, {"install", "--firefox"}, {"install", "--chrome", "--safari"},
        {"install", "chrome"}, {"--chrome"}, {"uninstall"}, {"--version"},
    };
    for (const auto& arguments : cases) {
        const auto result = run(arguments);
        EXPECT_EQ(result.status, 64) << arguments.back();
        EXPECT_EQ(result.out, "") << arguments.back();
        EXPECT_TRUE(result.err.starts_with("Error: ")) << result.err;
    }
    // After all cases have run, neither tree may hold any file.
    EXPECT_EQ(filesUnder(machine.home()), std::set<std::string>{});
    EXPECT_EQ(filesUnder(machine.root()), std::set<std::string>{});
}

TEST_F(QVInstallerProcess, ShowsHelpWithStatusZero)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string firstLine;
    };
    // With no arguments the root prints its help, as --help and help do; help install and install
    // -h print the subcommand's help.
    const Case cases[] = {
        {{}, "Silent installer tool for the Quorvel Tandril Installer.\n"},
        {{"--help"}, "Silent installer tool for the Quorvel Tandril Installer.\n"},
        {{"help"}, "Silent installer tool for the Quorvel Tandril Installer.\n"},
        {{"help", "install"}, "Install Quorvel applications and extensions in the background.\n"},
        {{"install", "-h"}, "Install Quorvel applications and extensions in the background.\n"},
    };
    for (const Case& c : cases) {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with(c.firstLine)) << result.out;
    }
    // The root's help lists install with its abstract, and nowhere mentions --version.
    const auto root = run({});
    EXPECT_NE(root.out.find("  install                 Install Quorvel applications"), std::string::npos) << root.out;
    EXPECT_EQ(root.out.find("--version"), std::string::npos) << root.out;

    const auto install = run({"help", "install"});
    // The usage line shows the browser flags as one required, repeatable group.
    EXPECT_NE(install.out.find("Usage: qvinstaller install [-g] (--chrome|--edge)...\n"), std::string::npos);
    EXPECT_NE(install.out.find("  --chrome/--edge         The options to install."), std::string::npos) << install.out;
}

TEST_F(QVInstallerProcess, CompletionScriptCompletesTheInstallFlags)
{
    // The generated bash script is saved under home and then sourced in a separate bash run with
    // an empty environment.
    const auto generated = run({"--generate-completion-script", "bash"});
    ASSERT_EQ(generated.status, 0);
    const fs::path script = machine.home() / "qvinstaller.bash";
    TemporaryMachine::write(script, generated.out);

    // COMP_WORDS and COMP_CWORD imitate completing the third word, "--", of "qvinstaller install
    // --", before _qvinstaller is called and COMPREPLY is printed.
    const auto completed = runProcess(
        {"bash", "-c",
         "source \"$0\"; COMP_WORDS=(qvinstaller install --); COMP_CWORD=2; _qvinstaller; echo \"${COMPREPLY[*]}\"",
         script.string()},
        {});
    EXPECT_EQ(completed.status, 0) << completed.err;
    // The word "--" completes to both flags and --help, joined by spaces on one line.
    EXPECT_EQ(completed.out, "--chrome --edge --help\n");

    // The zsh and fish scripts are checked only to be produced and to mention chrome.
    for (const std::string shell : {"zsh", "fish"}) {
        const auto other = run({"--generate-completion-script", shell});
        EXPECT_EQ(other.status, 0) << shell;
        EXPECT_NE(other.out.find("chrome"), std::string::npos) << shell;
    }
}

} // namespace
} // namespace qvinstaller::testing
