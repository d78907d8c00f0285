#pragma once

#include "platform/cli/CommandNode.h"

#include <string>

namespace platform::cli {

/// A zsh completion file: one function per command, built on `_arguments` and `_describe`.
class ZshCompletionScript {
public:
    static std::string make(const CommandNode& root);
};

} // namespace platform::cli
