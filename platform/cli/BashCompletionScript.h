#pragma once

#include "platform/cli/CommandNode.h"

#include <string>

namespace platform::cli {

/// A bash completion function: finds the command from the words typed so far and offers its words.
class BashCompletionScript {
public:
    static std::string make(const CommandNode& root);
};

} // namespace platform::cli
