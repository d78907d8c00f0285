/*
 * Builds a zsh completion file for a command tree. Each shown command gets one shell function made
 * of `_arguments` specs for its flags. A command with subcommands also gets a `_describe` list of
 * them and a `case` that hands the remaining words to the chosen subcommand's function. The root
 * additionally gets a function for its help command that lists the visible subcommands. The script
 * ends with a check of `$funcstack[1]`, so the same text works both when autoloaded from fpath and
 * when sourced.
 */
#include "platform/cli/ZshCompletionScript.h"

#include "platform/cli/CompletionScript.h"
#include "platform/cli/CompletionWords.h"

namespace platform::cli {

namespace {

/// Escapes what `_arguments` reads specially inside an option's description.
std::string descriptionText(const std::string& text)
{
    // Puts a backslash before each bracket, colon and backslash, so `a:b[c]` becomes `a\:b\[c\]`.
    std::string result;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

std::string describeList(const std::vector<CompletionWords::Subcommand>& subcommands, const std::string& indent)
{
    std::string result = indent + "local -a subcommands\n" + indent + "subcommands=(\n";
    for (const auto& subcommand : subcommands)
        result += indent + "    " + singleQuoted(descriptionText(subcommand.name) + ":" + subcommand.description) + "\n";
    result += indent + ")\n" + indent + "_describe -t subcommands 'subcommand' subcommands\n";
    return result;
}

std::string commandFunction(const CommandNode& command)
{
    const CompletionWords words(command);
    std::string specs;
    // Each spelling of a flag gets its own spec; a leading `*` lets `_arguments` offer a
    // repeatable flag again after it has been given.
    for (const auto& flag : words.flags()) {
        for (const std::string& spelling : flag.spellings)
            specs += " \\\n        "
                + singleQuoted((flag.repeatable ? "*" : "") + spelling + "[" + descriptionText(flag.description) + "]");
    }

    std::string function = functionName(command.path()) + "() {\n";
    // A command without subcommands needs only its flag specs.
    if (words.subcommands().empty()) {
        function += "    _arguments" + specs + "\n}\n";
        return function;
    }
    function += "    local context state state_descr line\n";
    function += "    typeset -A opt_args\n";
    // `-C` makes `_arguments` set `$state`. The first word goes to the subcommand state, and `*::`
    // sends every later word to the argument state with `$line` narrowed, so `$line[1]` is the
    // subcommand typed.
    function += "    _arguments -C" + specs + " \\\n        '1: :->subcommand' \\\n        '*:: :->argument'\n";
    function += "    case $state in\n";
    function += "        subcommand)\n" + describeList(words.subcommands(), "            ") + "            ;;\n";
    function += "        argument)\n";
    function += "            case $line[1] in\n";
    // The called name is built from this command's path, a space and the subcommand name. It has
    // to match the name that make gives that subcommand's own function, or the dispatch calls a
    // function that does not exist.
    for (const auto& subcommand : words.subcommands())
        function += "                " + singleQuoted(subcommand.name) + ") "
            + functionName(command.path() + " " + subcommand.name) + " ;;\n";
    function += "            esac\n";
    function += "            ;;\n";
    function += "    esac\n";
    function += "}\n";
    return function;
}

} // namespace

std::string ZshCompletionScript::make(const CommandNode& root)
{
    // The root's function is both the body run when the file is autoloaded and the name registered
    // with compdef below.
    const std::string function = functionName(root.name());
    std::string script = "#compdef " + root.name() + "\n";
    for (const CommandNode* command : shownCommands(root))
        script += "\n" + commandFunction(*command);

    // The help command's list describes each visible subcommand by its summarised abstract; a root
    // without visible subcommands gets no help function at all.
    if (!root.visibleSubcommands().empty()) {
        std::vector<CompletionWords::Subcommand> subcommands;
        for (const CommandNode* subcommand : root.visibleSubcommands())
            subcommands.push_back({subcommand->name(), CompletionWords::summary(subcommand->configuration().abstract)});
        script += "\n" + functionName(root.name() + " " + CompletionWords::helpCommandName) + "() {\n"
            + describeList(subcommands, "    ") + "}\n";
    }

    // Loaded from the function path the file is the completion function's body; sourced, it registers it.
    script += "\nif [ \"$funcstack[1]\" = " + singleQuoted(function) + " ]; then\n";
    script += "    " + function + " \"$@\"\n";
    script += "else\n";
    script += "    compdef " + function + " " + singleQuoted(root.name()) + "\n";
    script += "fi\n";
    return script;
}

} // namespace platform::cli
