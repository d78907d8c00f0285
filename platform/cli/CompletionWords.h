#pragma once

#include "platform/cli/CommandNode.h"

#include <string>
#include <vector>

namespace platform::cli {

/// What a completion script offers for one command: its flags and its shown subcommands, with a
/// one-line description each.
class CompletionWords {
public:
    struct Flag {
        std::vector<std::string> spellings;
        std::string description;
        bool repeatable;
    };
    struct Subcommand {
        std::string name;
        std::string description;
    };

    /// The name of the subcommand that shows the help of the others, offered on the root command.
    static constexpr const char* helpCommandName = "help";

    explicit CompletionWords(const CommandNode& command);

    const std::vector<Flag>& flags() const { return flags_; }
    /// The shown subcommands, and on the root command with subcommands also `help`.
    const std::vector<Subcommand>& subcommands() const { return subcommands_; }
    /// Every flag spelling and subcommand name, space-separated.
    std::string all() const;

    /// The first line of a help text, without surrounding spaces.
    static std::string summary(const std::string& help);

private:
    std::vector<Flag> flags_;
    std::vector<Subcommand> subcommands_;
};

} // namespace platform::cli
