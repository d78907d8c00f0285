/*
 * Drives CommandParser over the sample command trees and checks how each command line ends. Either
 * a subcommand runs with the values given, help or version text comes back through CleanExit, or a
 * UsageError carries the message, the usage and a help hint. The parse helper clears the shared
 * run record before each line, so a result never carries over from an earlier case. Further tests
 * pin the exact help layout, a configured usage, the service-like root, and the checks Arguments
 * makes on flag declarations.
 */
#include "platform/cli/CommandParser.h"

#include "platform/cli/CleanExit.h"
#include "platform/cli/UsageError.h"

#include "SampleCommands.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform::cli {
namespace {

using sample::Colour;

/// How one command line ended: a command ran, parsing showed something, or the line was rejected.
struct Outcome {
    // Which of the three endings was taken; run is filled only for ran, and text only for clean
    // and usage.
    enum class Kind { ran, clean, usage } kind;
    sample::RunRecord run;
    std::string text;
};

Outcome parse(const CommandDescriptor& root, const std::vector<std::string>& arguments)
{
    // lastRun is a function-local static shared by every test, so it is cleared first; otherwise a
    // rejected line could still show the previous case's run.
    sample::lastRun() = {};
    try {
        // The selected command is run right away; an exception of any other type propagates and
        // fails the test.
        CommandParser(root).parse(arguments)->run();
        return {Outcome::Kind::ran, sample::lastRun(), ""};
    } catch (const CleanExit& exit) {
        return {Outcome::Kind::clean, {}, exit.output()};
    } catch (const UsageError& error) {
        return {Outcome::Kind::usage, {}, error.text()};
    }
}

// Built once at namespace scope and shared by every test below.
const CommandDescriptor tool = command<sample::SampleTool>();
const CommandDescriptor service = command<sample::ServiceLike>();

TEST(CommandParser, RunsTheSelectedSubcommandWithWhatWasGiven)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string command;
        bool force;
        std::vector<Colour> colours;
    };
    // The colour list keeps both order and duplicates, so --red --dark-blue --red gives three
    // entries, while repeating -f just leaves force true.
    const Case cases[] = {
        {{"deploy-target", "--red"}, "deploy-target", false, {Colour::red}},
        {{"deploy-target", "--dark-blue", "-f", "--red"}, "deploy-target", true, {Colour::darkBlue, Colour::red}},
        {{"deploy-target", "--red", "--dark-blue", "--red"},
         "deploy-target",
         false,
         {Colour::red, Colour::darkBlue, Colour::red}},
        {{"deploy-target", "-f", "-f", "--red"}, "deploy-target", true, {Colour::red}},
        {{"secret-maintenance"}, "secret-maintenance", false, {}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = parse(tool, c.arguments);
        ASSERT_EQ(outcome.kind, Outcome::Kind::ran) << c.arguments[1] << outcome.text;
        EXPECT_EQ(outcome.run.command, c.command);
        EXPECT_EQ(outcome.run.force, c.force);
        EXPECT_EQ(outcome.run.colours, c.colours);
    }
}

TEST(CommandParser, RejectsCommandLinesWithTheParsersMessageUsageAndHelpHint)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
        std::string usage;
    };
    // Message and usage are matched as fragments with find; only the start and the end of the text
    // are checked exactly.
    const std::string rootUsage = "Usage: sample <subcommand>\n";
    const std::string deployUsage = "Usage: sample deploy-target [-f] (--red|--dark-blue)...\n";
    // A message of just "Error: " only checks that error text is present. The cases cover a
    // missing required flag, an unknown flag, a value on a flag, a leftover word, a repeated
    // subcommand name, a subcommand flag at the root, --version on a root without a version, help
    // for an unknown subcommand and an unsupported shell.
    const Case cases[] = {
        {{"deploy-target"}, "Error: Missing expected flag: one of '--red', '--dark-blue'\n", deployUsage},
        {{"deploy-target", "-f"}, "Error: Missing expected flag: one of '--red', '--dark-blue'\n", deployUsage},
        {{"deploy-target", "--green"}, "--green", deployUsage},
        {{"deploy-target", "--red=false"}, "Error: ", deployUsage},
        {{"deploy-target", "--red", "leftover"}, "leftover", deployUsage},
        {{"deploy-target", "--red", "deploy-target"}, "Error: ", deployUsage},
        {{"--red"}, "--red", rootUsage},
        {{"unknown"}, "unknown", rootUsage},
        {{"--version"}, "--version", rootUsage},
        {{"help", "nowhere"}, "Error: Unknown subcommand 'nowhere'\n", rootUsage},
        {{"--generate-completion-script", "tcsh"}, "tcsh", rootUsage},
    };
    for (const Case& c : cases) {
        const Outcome outcome = parse(tool, c.arguments);
        ASSERT_EQ(outcome.kind, Outcome::Kind::usage) << c.arguments[0] << " " << outcome.text;
        EXPECT_TRUE(outcome.text.starts_with("Error: ")) << outcome.text;
        EXPECT_NE(outcome.text.find(c.message), std::string::npos) << outcome.text;
        EXPECT_NE(outcome.text.find(c.usage), std::string::npos) << outcome.text;
        EXPECT_TRUE(outcome.text.ends_with("--help' for more information.\n")) << outcome.text;
    }
}

TEST(CommandParser, ShowsTheHelpOfTheCommandAskedAbout)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string firstLine;
    };
    // An empty line on this root shows the root help, since SampleTool has no run of its own;
    // asking about the hidden subcommand still shows its help.
    const Case cases[] = {
        {{}, "A sample tool.\n"},
        {{"-h"}, "A sample tool.\n"},
        {{"--help"}, "A sample tool.\n"},
        {{"help"}, "A sample tool.\n"},
        {{"help", "deploy-target"}, "Deploy the target.\n"},
        {{"deploy-target", "--help"}, "Deploy the target.\n"},
        {{"deploy-target", "--red", "-h"}, "Deploy the target.\n"},
        {{"help", "secret-maintenance"}, "Not for everyone's eyes.\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = parse(tool, c.arguments);
        ASSERT_EQ(outcome.kind, Outcome::Kind::clean) << outcome.text;
        EXPECT_TRUE(outcome.text.starts_with(c.firstLine)) << outcome.text;
    }
}

TEST(CommandParser, RootHelpListsShownSubcommandsOnly)
{
    // The hidden secret-maintenance subcommand is left out of this list, though the other tests
    // show it can still be run and asked about.
    const Outcome outcome = parse(tool, {});
    EXPECT_EQ(outcome.text, "A sample tool.\n"
                            "\n"
                            "Usage: sample <subcommand>\n"
                            "\n"
                            "Options:\n"
                            "  -h, --help              Show help information.\n"
                            "\n"
                            "Subcommands:\n"
                            "  deploy-target           Deploy the target.\n"
                            "\n"
                            "See 'sample help <subcommand>' for detailed help.\n");
}

TEST(CommandParser, SubcommandHelpShowsTheListHelpOnceWrappedAndIndented)
{
    // The flag help appears once for both spellings. The configured text keeps its own line breaks
    // and indentation, while its long line is wrapped to the help column.
    const Outcome outcome = parse(tool, {"help", "deploy-target"});
    EXPECT_EQ(outcome.text, "Deploy the target.\n"
                            "\n"
                            "Usage: sample deploy-target [-f] (--red|--dark-blue)...\n"
                            "\n"
                            "Options:\n"
                            "  -f                      Deploy even when it is already there.\n"
                            "  --red/--dark-blue       The colours to paint:\n"
                            "                            - red (--red)\n"
                            "                            - dark blue (--dark-blue)\n"
                            "\n"
                            "                          Give as many as you like; each is painted in the order\n"
                            "                          given on the command line.\n"
                            "  -h, --help              Show help information.\n");
}

TEST(CommandParser, AConfiguredUsageReplacesTheGeneratedOne)
{
    // Both the help and the rejection print the configured usage in place of a generated one.
    const Outcome help = parse(tool, {"help", "secret-maintenance"});
    EXPECT_NE(help.text.find("\nUsage: sample secret-maintenance (only when told to)\n"), std::string::npos) << help.text;

    const Outcome rejected = parse(tool, {"secret-maintenance", "--now"});
    EXPECT_NE(rejected.text.find("\nUsage: sample secret-maintenance (only when told to)\n"), std::string::npos)
        << rejected.text;
}

TEST(CommandParser, ServiceLikeRootRunsBareAndOffersItsVersion)
{
    // An empty line runs this root itself, since it has a run and no subcommands.
    EXPECT_EQ(parse(service, {}).run.command, "serviced");

    const Outcome version = parse(service, {"--version"});
    EXPECT_EQ(version.kind, Outcome::Kind::clean);
    EXPECT_EQ(version.text, "1.0\n");

    const Outcome help = parse(service, {"--help"});
    EXPECT_EQ(help.text, "Started by the service manager only.\n"
                         "\n"
                         "Options:\n"
                         "  --version               Show the version.\n"
                         "  -h, --help              Show help information.\n");

    // Because the configured usage is empty, rejections leave out the Usage line but keep the help
    // hint; a bare help word is rejected here like any other stray word.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--bogus"}, {"extra"}, {"help"}}) {
        const Outcome rejected = parse(service, arguments);
        ASSERT_EQ(rejected.kind, Outcome::Kind::usage) << arguments[0];
        EXPECT_EQ(rejected.text.find("Usage:"), std::string::npos) << rejected.text;
        EXPECT_NE(rejected.text.find("See 'serviced --help'"), std::string::npos) << rejected.text;
    }
}

TEST(Arguments, RefusesAFlagWithoutNamesAndAKeyDeclaredTwice)
{
    Arguments arguments;
    // A flag with neither a short nor a long name is refused, as is a second declaration under an
    // existing key even when its names differ; the refused declaration is not kept.
    EXPECT_THROW(arguments.flag("nameless", {}, "help"), std::invalid_argument);
    arguments.flag("force", {.shortName = 'f'}, "help");
    EXPECT_THROW(arguments.flag("force", {.longName = "force"}, "help"), std::invalid_argument);
    EXPECT_EQ(arguments.declarations().size(), 1U);
}

} // namespace
} // namespace platform::cli
