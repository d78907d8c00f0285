/*
 * Dispatches to the bash, zsh and fish script builders and supplies helpers they share: a
 * pre-order walk of the shown commands, and the naming and quoting of shell words.
 */
#include "platform/cli/CompletionScript.h"

#include "platform/cli/BashCompletionScript.h"
#include "platform/cli/FishCompletionScript.h"
#include "platform/cli/ZshCompletionScript.h"

#include <cctype>

namespace platform::cli {

std::string completionScript(const CommandNode& root, Shell shell)
{
    switch (shell) {
    case Shell::bash:
        return BashCompletionScript::make(root);
    case Shell::zsh:
        return ZshCompletionScript::make(root);
    case Shell::fish:
        return FishCompletionScript::make(root);
    }
    // Reached only for a Shell value outside the listed cases, giving an empty script.
    return {};
}

std::vector<const CommandNode*> shownCommands(const CommandNode& root)
{
    std::vector<const CommandNode*> result{&root};
    for (const CommandNode* subcommand : root.visibleSubcommands()) {
        for (const CommandNode* command : shownCommands(*subcommand))
            result.push_back(command);
    }
    return result;
}

std::string functionName(const std::string& path)
{
    // Every character other than a letter or digit becomes an underscore, e.g. "my-tool sub" gives
    // "_my_tool_sub".
    std::string result = "_";
    for (const char c : path)
        result += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return result;
}

std::string singleQuoted(const std::string& text)
{
    std::string result = "'";
    // Each quote closes the quoted run, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

} // namespace platform::cli
