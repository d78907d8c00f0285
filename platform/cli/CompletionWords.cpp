/*
 * Collects what completion offers for one command from its declarations and configuration; the
 * script builders read flags() and subcommands(), and all() flattens both into one space-separated
 * word list, flags first.
 */
#include "platform/cli/CompletionWords.h"

namespace platform::cli {

CompletionWords::CompletionWords(const CommandNode& command)
{
    for (const ArgumentDeclaration& argument : command.arguments()) {
        const std::string description = summary(argument.help);
        // A flag keeps all its spellings in one entry; a list gives one repeatable entry per case,
        // each sharing the declaration's description.
        if (argument.kind == ArgumentDeclaration::Kind::flag) {
            flags_.push_back({argument.spellings, description, false});
        } else {
            for (const std::string& spelling : argument.spellings)
                flags_.push_back({{spelling}, description, true});
        }
    }
    if (!command.configuration().version.empty())
        flags_.push_back({{"--version"}, "Show the version.", false});
    flags_.push_back({{"-h", "--help"}, "Show help information.", false});

    for (const CommandNode* subcommand : command.visibleSubcommands())
        subcommands_.push_back({subcommand->name(), summary(subcommand->configuration().abstract)});
    // `help` is offered only on the root, and only when it shows subcommands.
    if (!command.parent() && !subcommands_.empty())
        subcommands_.push_back({helpCommandName, "Show help information for a subcommand."});
}

std::string CompletionWords::all() const
{
    std::string result;
    for (const Flag& flag : flags_) {
        for (const std::string& spelling : flag.spellings)
            result += (result.empty() ? "" : " ") + spelling;
    }
    for (const Subcommand& subcommand : subcommands_)
        result += (result.empty() ? "" : " ") + subcommand.name;
    return result;
}

std::string CompletionWords::summary(const std::string& help)
{
    const std::size_t start = help.find_first_not_of(" \n");
    if (start == std::string::npos)
        return "";
    // Without a newline, find gives npos and substr stops at the end; e.g. "  Install it. \nMore"
    // yields "Install it.".
    std::string line = help.substr(start, help.find('\n', start) - start);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

} // namespace platform::cli
