/*
 * Generates completion scripts for the sample commands through the parser's
 * --generate-completion-script option and writes them into a temporary folder. The real shells are
 * then run on them: first a syntax check, then a simulated completion whose offered words are
 * compared as sets. The zsh and fish tests skip when that shell is not found on PATH, while bash
 * is run without that check.
 */
#include "platform/cli/CleanExit.h"
#include "platform/cli/CommandParser.h"
#include "platform/testsupport/TemporaryFolder.h"

#include "SampleCommands.h"
#include "ShellRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace platform::cli {
namespace {

using sample::programExists;
using sample::runProgram;

// The script arrives as the output of a CleanExit; returning normally means no script was
// produced, which is reported as a failure with an empty result.
std::string script(const CommandDescriptor& root, const std::string& shell)
{
    try {
        CommandParser(root).parse({"--generate-completion-script", shell});
    } catch (const CleanExit& exit) {
        return exit.output();
    }
    ADD_FAILURE() << "no script for " << shell;
    return "";
}

// Splits on whitespace into a set, so the order and any duplicates in a shell's output do not
// matter.
std::set<std::string> words(const std::string& text)
{
    std::set<std::string> result;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        result.insert(word);
    return result;
}

/// Writes a script into a fresh temporary folder.
class CompletionScript : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const auto path = folder_ / name;
        // The temporary ofstream is closed at the end of this statement, so the file is complete
        // before a shell reads it.
        std::ofstream(path) << text;
        return path.string();
    }

    platform::testing::TemporaryFolder folder_;
};

TEST_F(CompletionScript, BashScriptIsValidAndCompletesSubcommandsAndTheirFlags)
{
    const std::string file = write("sample.bash", script(command<sample::SampleTool>(), "bash"));
    ASSERT_EQ(runProgram({"bash", "-n", file}).status, 0);

    struct Case {
        std::string line;
        std::set<std::string> offered;
    };
    // A line ending in a space completes a new, empty word. A "--" prefix narrows the offer to
    // long spellings, and after the hidden secret-maintenance the root's choices are still
    // offered.
    const Case cases[] = {
        {"sample ", {"-h", "--help", "deploy-target", "help"}},
        {"sample de", {"deploy-target"}},
        {"sample deploy-target --", {"--red", "--dark-blue", "--help"}},
        {"sample deploy-target --red -", {"-f", "--red", "--dark-blue", "-h", "--help"}},
        {"sample help ", {"deploy-target"}},
        {"sample secret-maintenance ", {"-h", "--help", "deploy-target", "help"}},
    };
    for (const Case& c : cases) {
        // Rebuilds COMP_WORDS from the line and adds an empty word when the line ends in a space.
        // It then points COMP_CWORD at the last word and calls _sample directly, as bash would on
        // a tab.
        const std::string program = "source '" + file + "'; read -ra COMP_WORDS <<< \"$1\"; "
            "[[ \"$1\" == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
            "_sample; printf '%s\\n' \"${COMPREPLY[@]}\"";
        const auto result = runProgram({"bash", "-c", program, "bash", c.line});
        ASSERT_EQ(result.status, 0) << c.line;
        EXPECT_EQ(words(result.output), c.offered) << c.line;
    }
}

/// Types a command line and a tab into an interactive zsh on a pseudo-terminal and prints the first
/// words the completion system offers. Arguments: the folder holding the completion file, the line.
constexpr const char* zshCapture = R"(setopt extendedglob
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PROMPT= RPROMPT="
zpty -w z "fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z "compadd () { builtin compadd -O __hits \"\$@\"; print -r -- \"HITS:\${(j: :)__hits}:END\"; builtin compadd \"\$@\" }"
zpty -w z "bindkey '^I' complete-word"
zpty -n -w z "$2"$'\t'
zpty -r -m z out '*HITS:[-a-z][-a-z ]#:END*'
zpty -d z
print -r -- "${${out##*HITS:}%%:END*}"
)";

TEST_F(CompletionScript, ZshScriptIsValidAndCompletesSubcommandsAndTheirFlags)
{
    if (!programExists("zsh"))
        GTEST_SKIP() << "zsh is not installed";
    // The file is named `_sample` because compinit only picks up files on fpath whose names begin
    // with an underscore.
    const std::string file = write("_sample", script(command<sample::SampleTool>(), "zsh"));
    const auto checked = runProgram({"zsh", "-n", file});
    ASSERT_EQ(checked.status, 0) << checked.output;
    // The service-like root, which has no subcommands, is only checked for syntax.
    const std::string serviceFile = write("_serviced", script(command<sample::ServiceLike>(), "zsh"));
    EXPECT_EQ(runProgram({"zsh", "-n", serviceFile}).status, 0);

    // The capture program gets this folder as `$1`, so compinit finds `_sample` on fpath. It wraps
    // compadd to print its words between HITS: and :END, and waits for that pattern.
    const std::string capture = write("capture.zsh", zshCapture);
    struct Case {
        std::string line;
        std::set<std::string> offered;
    };
    const Case cases[] = {
        {"sample ", {"deploy-target", "help"}},
        {"sample deploy-target -", {"-f", "--red", "--dark-blue", "-h", "--help"}},
        {"sample help ", {"deploy-target"}},
    };
    for (const Case& c : cases) {
        // A script that offers nothing would leave the capture waiting; the guard turns that into a failure.
        const auto result = runProgram({"timeout", "120", "zsh", "-f", capture, folder_.path().string(), c.line});
        ASSERT_EQ(result.status, 0) << c.line;
        EXPECT_EQ(words(result.output), c.offered) << c.line;
    }
}

TEST_F(CompletionScript, FishScriptIsValidAndCompletesSubcommandsAndTheirFlags)
{
    if (!programExists("fish"))
        GTEST_SKIP() << "fish is not installed";
    const std::string file = write("sample.fish", script(command<sample::SampleTool>(), "fish"));
    ASSERT_EQ(runProgram({"fish", "--no-execute", file}).status, 0);

    struct Case {
        std::string line;
        std::set<std::string> offered;
    };
    const Case cases[] = {
        {"sample ", {"deploy-target", "help"}},
        {"sample deploy-target --", {"--red", "--dark-blue", "--help"}},
        {"sample help ", {"deploy-target"}},
    };
    for (const Case& c : cases) {
        // complete -C prints each candidate followed by a tab and its description; the replace
        // keeps only the candidate.
        const auto result = runProgram({"fish", "--no-config", "-c",
                                        "source $argv[1]; complete -C $argv[2] | string replace -r '\\t.*' ''",
                                        file, c.line});
        ASSERT_EQ(result.status, 0) << c.line;
        EXPECT_EQ(words(result.output), c.offered) << c.line;
    }
}

TEST_F(CompletionScript, ScriptsOfACommandWithoutSubcommandsAreValid)
{
    // Only syntax is checked here; the zsh script of the same root is checked in the zsh test.
    const std::string bash = write("serviced.bash", script(command<sample::ServiceLike>(), "bash"));
    EXPECT_EQ(runProgram({"bash", "-n", bash}).status, 0);
    if (programExists("fish")) {
        const std::string fish = write("serviced.fish", script(command<sample::ServiceLike>(), "fish"));
        EXPECT_EQ(runProgram({"fish", "--no-execute", fish}).status, 0);
    }
}

} // namespace
} // namespace platform::cli
