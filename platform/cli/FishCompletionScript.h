#pragma once

#include "platform/cli/CommandNode.h"

#include <string>

namespace platform::cli {

/// fish `complete` lines, conditioned on the subcommands already typed.
class FishCompletionScript {
public:
    static std::string make(const CommandNode& root);
};

} // namespace platform::cli
