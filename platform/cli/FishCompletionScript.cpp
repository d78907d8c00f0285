/*
 * Builds a fish completion script as `complete` lines for the root command's name, each gated by a
 * condition on the subcommands already typed. shownCommands gives every shown command and
 * CompletionWords gives its flags and subcommands. commandCondition and subcommandCondition turn
 * the command's place in the tree into fish conditions. A last block completes subcommand names
 * after `help`.
 */
#include "platform/cli/FishCompletionScript.h"

#include "platform/cli/CompletionScript.h"
#include "platform/cli/CompletionWords.h"

namespace platform::cli {

namespace {

/// A word quoted for fish: in single quotes, with backslashes and single quotes escaped.
std::string fishQuoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text) {
        // Backslashes and quotes both get a backslash, so a'b becomes 'a\'b'.
        if (c == '\\' || c == '\'')
            result += '\\';
        result += c;
    }
    return result + "'";
}

/// The condition under which a command's own flags are offered: its subcommand path has been typed.
std::string commandCondition(const CommandNode& command)
{
    std::vector<std::string> path;
    // Walks up to but not including the root, prepending names; for tool remote add the path is
    // {remote, add}, giving __fish_seen_subcommand_from remote; and __fish_seen_subcommand_from
    // add.
    for (const CommandNode* node = &command; node->parent(); node = node->parent())
        path.insert(path.begin(), node->name());
    if (path.empty())
        return command.subcommands().empty() ? "" : "__fish_use_subcommand";
    std::string condition;
    for (const std::string& name : path)
        condition += (condition.empty() ? "" : "; and ") + std::string("__fish_seen_subcommand_from ") + name;
    return condition;
}

/// The condition under which a command's subcommands are offered: none of them has been typed yet.
std::string subcommandCondition(const CommandNode& command, const std::vector<CompletionWords::Subcommand>& subcommands)
{
    if (!command.parent())
        return "__fish_use_subcommand";
    std::string names;
    for (const auto& subcommand : subcommands)
        names += " " + subcommand.name;
    // For a non-root command: its path has been typed and none of its listed subcommands yet.
    return commandCondition(command) + "; and not __fish_seen_subcommand_from" + names;
}

std::string completeLine(const std::string& root, const std::string& condition, const std::string& rest)
{
    return "complete -c " + fishQuoted(root) + (condition.empty() ? "" : " -n " + fishQuoted(condition)) + rest + "\n";
}

} // namespace

std::string FishCompletionScript::make(const CommandNode& root)
{
    std::string script = "# fish completion for " + root.name() + "\n";
    // -f turns off file-name completion for the command.
    script += completeLine(root.name(), "", " -f");
    for (const CommandNode* command : shownCommands(root)) {
        const CompletionWords words(*command);
        const std::string condition = commandCondition(*command);
        for (const auto& flag : words.flags()) {
            std::string names;
            for (const std::string& spelling : flag.spellings)
                names += spelling.starts_with("--") ? " -l " + fishQuoted(spelling.substr(2))
                                                    : " -s " + fishQuoted(spelling.substr(1));
            script += completeLine(root.name(), condition, names + " -d " + fishQuoted(flag.description));
        }
        const std::string childCondition = subcommandCondition(*command, words.subcommands());
        for (const auto& subcommand : words.subcommands())
            script += completeLine(root.name(), childCondition,
                                   " -a " + fishQuoted(subcommand.name) + " -d " + fishQuoted(subcommand.description));
    }

    // After `help`, the root's visible subcommands are offered again with their abstracts.
    if (!root.visibleSubcommands().empty()) {
        const std::string condition = std::string("__fish_seen_subcommand_from ") + CompletionWords::helpCommandName;
        for (const CommandNode* subcommand : root.visibleSubcommands())
            script += completeLine(root.name(), condition,
                                   " -a " + fishQuoted(subcommand->name()) + " -d "
                                       + fishQuoted(CompletionWords::summary(subcommand->configuration().abstract)));
    }
    return script;
}

} // namespace platform::cli
