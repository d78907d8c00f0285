/*
 * Turns a command line into a ready-to-run command by building, for each parse, a CLI11
 * application tree that mirrors the CommandNode tree. ParseSession's constructor binds each
 * command to its own CLI11 app and records which CLI11 options stand for each declaration. It then
 * adds a root-only `help` subcommand and the completion option. parse hands the arguments to CLI11
 * and turns help, version and parse errors into CleanExit or UsageError. It then serves a
 * completion script or a `help` request, or else finds the deepest selected command, reads its
 * values and makes it.
 */
#include "platform/cli/CommandParser.h"

#include "platform/cli/CleanExit.h"
#include "platform/cli/CompletionScript.h"
#include "platform/cli/CompletionWords.h"
#include "platform/cli/HelpFormatter.h"
#include "platform/cli/UsageError.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

namespace platform::cli {

namespace {

// Offered on the root only; when its value is non-empty, a successful parse prints a completion
// script and nothing else.
constexpr const char* completionOptionName = "--generate-completion-script";

/// The CLI11 options that stand for one command's declared arguments.
struct Binding {
    const CLI::App* app;
    const CommandNode* command;
    /// Per declaration: the one option of a flag, or one option per case of a list.
    std::vector<std::vector<const CLI::Option*>> options;
};

/// One parse: a fresh CLI11 application tree mirroring the commands, and what it read.
class ParseSession {
public:
    // The command tree is bound before `help` and the completion option are added, so neither has
    // a Binding; selected() relies on that to pass over the help subcommand.
    explicit ParseSession(const CommandNode& root) : root_(root)
    {
        app_.name(root.name());
        bind(app_, root);
        if (!root.subcommands().empty()) {
            // The positional collects the path to explain, e.g. `help remote add` gives helpPath_
            // {"remote", "add"}.
            helpCommand_ = app_.add_subcommand(CompletionWords::helpCommandName);
            helpCommand_->set_help_flag("-h,--help");
            helpCommand_->add_option("subcommands", helpPath_);
        }
        app_.add_option(completionOptionName, shell_)
            ->check(CLI::Validator(
                [](std::string& name) {
                    // A CLI11 validator passes on an empty string and fails with any other text as
                    // its message, so zsh passes and tcsh yields this error.
                    return shellNamed(name) ? std::string() : "Unknown shell '" + name + "'; use bash, zsh or fish";
                },
                "bash|zsh|fish"));
    }

    std::unique_ptr<ParsableCommand> parse(const std::vector<std::string>& arguments)
    {
        // CLI11's vector overload of parse takes the arguments in reverse order and consumes them
        // from the back.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        try {
            app_.parse(reversed);
        } catch (const CLI::CallForHelp&) {
            // Help is laid out for the deepest command selected by the time CLI11 threw.
            throw CleanExit(formatter_.help(*selected().command));
        } catch (const CLI::CallForVersion& version) {
            throw CleanExit(std::string(version.what()) + "\n");
        } catch (const CLI::ParseError& error) {
            throw usageError(error.what(), *selected().command);
        }

        // The completion option is checked first, then `help`, and only then is a command's own
        // reading done.
        if (!shell_.empty())
            throw CleanExit(completionScript(root_, *shellNamed(shell_)));
        if (helpCommand_ && helpCommand_->parsed())
            throw CleanExit(formatter_.help(helpTarget()));

        const Binding& binding = selected();
        const CommandNode& command = *binding.command;
        // Values are read before the runnability check, so a missing list case is reported even
        // for a command that would only show its help.
        const ParsedValues values = read(binding);
        if (!command.isRunnable())
            throw CleanExit(formatter_.help(command));
        return command.make(values);
    }

private:
    void bind(CLI::App& app, const CommandNode& command)
    {
        app.set_help_flag("-h,--help");
        if (!command.configuration().version.empty())
            app.set_version_flag("--version", command.configuration().version);

        Binding binding{&app, &command, {}};
        for (const ArgumentDeclaration& argument : command.arguments()) {
            std::vector<const CLI::Option*> options;
            // A flag becomes one CLI11 flag answering to all its spellings; a list becomes one
            // flag per spelling so cases stay apart, e.g. {"--fast","--safe"} give options at
            // indices 0 and 1.
            if (argument.kind == ArgumentDeclaration::Kind::flag) {
                options.push_back(addFlag(app, argument.spellings));
            } else {
                for (const std::string& spelling : argument.spellings)
                    options.push_back(addFlag(app, {spelling}));
            }
            binding.options.push_back(std::move(options));
        }
        bindings_.emplace(&app, std::move(binding));

        for (const auto& subcommand : command.subcommands())
            bind(*app.add_subcommand(subcommand->name()), *subcommand);
        // At most one subcommand may follow, and none is required; a non-runnable command left
        // without one gets its help in parse().
        if (!command.subcommands().empty())
            app.require_subcommand(0, 1);
    }

    // Joins spellings into CLI11's comma-separated names, e.g. {"-v","--verbose"} gives
    // "-v,--verbose"; disabling flag overrides makes CLI11 reject a value attached as in
    // --verbose=false.
    static const CLI::Option* addFlag(CLI::App& app, const std::vector<std::string>& spellings)
    {
        std::string names;
        for (const std::string& spelling : spellings)
            names += (names.empty() ? "" : ",") + spelling;
        return app.add_flag(names)->disable_flag_override();
    }

    /// The deepest command the command line has selected so far.
    const Binding& selected() const
    {
        // Descends into whichever chosen subcommand has a Binding, so after `help` the result
        // stays at the root.
        const CLI::App* app = &app_;
        for (;;) {
            const auto chosen = app->get_subcommands();
            const auto next = std::find_if(chosen.begin(), chosen.end(),
                                           [&](const CLI::App* subcommand) { return bindings_.contains(subcommand); });
            if (next == chosen.end())
                return bindings_.at(app);
            app = *next;
        }
    }

    // An empty path explains the root; the first unknown name throws a UsageError phrased against
    // the root.
    const CommandNode& helpTarget() const
    {
        const CommandNode* command = &root_;
        for (const std::string& name : helpPath_) {
            command = command->subcommand(name);
            if (!command)
                throw usageError("Unknown subcommand '" + name + "'", root_);
        }
        return *command;
    }

    // Relies on binding.options running parallel to command.arguments(), both filled in bind() in
    // declaration order.
    ParsedValues read(const Binding& binding) const
    {
        const CommandNode& command = *binding.command;
        ParsedValues values;
        for (std::size_t i = 0; i < command.arguments().size(); ++i) {
            const ArgumentDeclaration& argument = command.arguments()[i];
            const auto& options = binding.options[i];
            if (argument.kind == ArgumentDeclaration::Kind::flag) {
                values.setFlag(argument.key, options.front()->count() > 0);
                continue;
            }
            std::vector<std::size_t> indices;
            // parse_order has one entry per occurrence, so for cases {--a, --b} the line `--b --a
            // --b` gives indices {1, 0, 1}.
            for (const CLI::Option* given : binding.app->parse_order()) {
                const auto position = std::find(options.begin(), options.end(), given);
                if (position != options.end())
                    indices.push_back(static_cast<std::size_t>(position - options.begin()));
            }
            if (indices.empty()) {
                std::string flags;
                for (const std::string& spelling : argument.spellings)
                    flags += (flags.empty() ? "'" : "', '") + spelling;
                // For spellings --a and --b this reads: Missing expected flag: one of '--a',
                // '--b'.
                throw usageError("Missing expected flag: one of " + flags + "'", command);
            }
            values.setCaseIndices(argument.key, std::move(indices));
        }
        return values;
    }

    UsageError usageError(const std::string& message, const CommandNode& command) const
    {
        std::string text = "Error: " + message + "\n";
        if (const std::string usage = formatter_.usage(command); !usage.empty())
            text += "Usage: " + usage + "\n";
        text += "  See '" + command.path() + " --help' for more information.\n";
        return UsageError(message, text);
    }

    const CommandNode& root_;
    CLI::App app_;
    std::map<const CLI::App*, Binding> bindings_;
    CLI::App* helpCommand_ = nullptr;
    std::vector<std::string> helpPath_;
    std::string shell_;
    HelpFormatter formatter_;
};

} // namespace

// A new session per call keeps CLI11's parse state from carrying over, so a const parser can parse
// repeatedly.
std::unique_ptr<ParsableCommand> CommandParser::parse(const std::vector<std::string>& arguments) const
{
    ParseSession session(root_);
    return session.parse(arguments);
}

} // namespace platform::cli
