/*
 * Defines the sample command trees used by the parser and completion tests: a root with one shown
 * and one hidden subcommand, and a separate service-like root. Every run writes into one shared
 * record, so a test can see which command ran and with what values.
 */
#include "SampleCommands.h"

#include "platform/cli/Arguments.h"
#include "platform/cli/ParsedValues.h"

namespace platform::cli::sample {

RunRecord& lastRun()
{
    // A function-local static, so all tests share one record and must reset it themselves.
    static RunRecord record;
    return record;
}

CommandConfiguration SampleTool::configuration()
{
    CommandConfiguration configuration;
    configuration.commandName = "sample";
    configuration.abstract = "A sample tool.";
    configuration.subcommands = {command<DeployTarget>(), command<SecretMaintenance>()};
    return configuration;
}

CommandConfiguration DeployTarget::configuration()
{
    // No commandName is set here, so the name comes from the type, as deploy-target in the tests.
    CommandConfiguration configuration;
    configuration.abstract = "Deploy the target.";
    return configuration;
}

void DeployTarget::declareArguments(Arguments& arguments)
{
    // The trailing newline and the enumerable help's own line breaks and indentation are kept as
    // given; the help test expects them exactly.
    arguments.flag("force", {.shortName = 'f'}, "Deploy even when it is already there.\n");
    arguments.enumerableFlags<Colour>("colours",
                                      "The colours to paint:\n  - red (--red)\n  - dark blue (--dark-blue)\n\nGive as "
                                      "many as you like; each is painted in the order given on the command line.\n");
}

// The keys read here have to match the keys declared in declareArguments.
DeployTarget::DeployTarget(const ParsedValues& values)
    : force(values.flag("force")), colours(values.enumerableFlags<Colour>("colours"))
{
}

void DeployTarget::run()
{
    lastRun() = {"deploy-target", force, colours};
}

CommandConfiguration SecretMaintenance::configuration()
{
    CommandConfiguration configuration;
    configuration.abstract = "Not for everyone's eyes.";
    // Replaces the generated usage both in help and in error text.
    configuration.usage = "sample secret-maintenance (only when told to)";
    configuration.shouldDisplay = false;
    return configuration;
}

void SecretMaintenance::run()
{
    lastRun() = {"secret-maintenance", false, {}};
}

CommandConfiguration ServiceLike::configuration()
{
    CommandConfiguration configuration;
    configuration.commandName = "serviced";
    // An empty usage leaves the Usage line out of help and out of rejection text, as the tests
    // check.
    configuration.usage = "";
    configuration.discussion = "Started by the service manager only.";
    configuration.version = "1.0";
    configuration.shouldDisplay = false;
    return configuration;
}

void ServiceLike::run()
{
    lastRun() = {"serviced", false, {}};
}

} // namespace platform::cli::sample
