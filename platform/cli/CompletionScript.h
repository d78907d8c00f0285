#pragma once

#include "platform/cli/CommandNode.h"
#include "platform/cli/Shell.h"

#include <string>
#include <vector>

namespace platform::cli {

/// A script for the shell that completes the root command's subcommands and each command's flags.
std::string completionScript(const CommandNode& root, Shell shell);

/// The root and every command below it that is shown, parents before their subcommands.
std::vector<const CommandNode*> shownCommands(const CommandNode& root);

/// A shell identifier made from a command path ("tool install" -> "_tool_install").
std::string functionName(const std::string& path);

/// A word quoted for bash and zsh: in single quotes, with single quotes inside written as '\''.
std::string singleQuoted(const std::string& text);

} // namespace platform::cli
