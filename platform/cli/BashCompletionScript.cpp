/*
 * Generates bash completion source. The generated function walks the words typed before the cursor
 * to find the deepest known command path, then offers that command's words through compgen. The
 * root's "help" subcommand, present when the root has subcommands, completes to the names of the
 * visible subcommands.
 */
#include "platform/cli/BashCompletionScript.h"

#include "platform/cli/CompletionScript.h"
#include "platform/cli/CompletionWords.h"

namespace platform::cli {

std::string BashCompletionScript::make(const CommandNode& root)
{
    const std::string function = functionName(root.name());
    const auto commands = shownCommands(root);
    const CompletionWords rootWords(root);
    const bool hasHelpCommand = !rootWords.subcommands().empty();
    const std::string helpPath = root.name() + " " + CompletionWords::helpCommandName;

    std::string paths;
    for (const CommandNode* command : commands) {
        // The root is left out because the walk starts there; the other paths are joined into one
        // case pattern, such as 'tool install'|'tool remove'.
        if (command != &root)
            paths += (paths.empty() ? "" : "|") + singleQuoted(command->path());
    }
    if (hasHelpCommand)
        paths += "|" + singleQuoted(helpPath);

    std::string script = "# bash completion for " + root.name() + "\n";
    script += function + "() {\n";
    script += "    local current=\"${COMP_WORDS[COMP_CWORD]}\"\n";
    script += "    local command=" + singleQuoted(root.name()) + "\n";
    // Without any path to descend into, no walking loop is written.
    if (!paths.empty()) {
        script += "    local i\n";
        script += "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
        script += "        case \"$command ${COMP_WORDS[i]}\" in\n";
        // A word extends the command only when "command word" is a known path; flags and values
        // leave it unchanged.
        script += "            " + paths + ") command=\"$command ${COMP_WORDS[i]}\" ;;\n";
        script += "        esac\n";
        script += "    done\n";
    }
    script += "    local words=\"\"\n";
    script += "    case \"$command\" in\n";
    for (const CommandNode* command : commands)
        script += "        " + singleQuoted(command->path()) + ") words=" + singleQuoted(CompletionWords(*command).all())
            + " ;;\n";
    if (hasHelpCommand) {
        std::string names;
        for (const CommandNode* subcommand : root.visibleSubcommands())
            names += (names.empty() ? "" : " ") + subcommand->name();
        script += "        " + singleQuoted(helpPath) + ") words=" + singleQuoted(names) + " ;;\n";
    }
    script += "    esac\n";
    script += "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$current\")\n";
    script += "}\n";
    script += "complete -F " + function + " " + singleQuoted(root.name()) + "\n";
    return script;
}

} // namespace platform::cli
