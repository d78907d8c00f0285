#pragma once

#include "platform/cli/CommandNode.h"

#include <cstddef>
#include <string>

namespace platform::cli {

/// Lays out a command's help and usage, wrapped to a fixed width.
class HelpFormatter {
public:
    explicit HelpFormatter(std::size_t width = 80) : width_(width) {}

    /// Abstract, discussion, usage, options, subcommands.
    std::string help(const CommandNode& command) const;
    /// The configured usage, or one made from the command's arguments and subcommands.
    std::string usage(const CommandNode& command) const;

private:
    std::string entry(const std::string& label, const std::string& text) const;

    std::size_t width_;
};

} // namespace platform::cli
