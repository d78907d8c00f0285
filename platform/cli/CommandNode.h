#pragma once

#include "platform/cli/ArgumentDeclaration.h"
#include "platform/cli/CommandConfiguration.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::cli {

/// A command type resolved into its name, configuration, declared arguments and subcommands.
class CommandNode {
public:
    explicit CommandNode(const CommandDescriptor& descriptor, const CommandNode* parent = nullptr);
    CommandNode(const CommandNode&) = delete;
    CommandNode& operator=(const CommandNode&) = delete;

    const std::string& name() const { return name_; }
    /// The names from the root down to this command, joined by spaces ("tool install").
    std::string path() const;
    const CommandConfiguration& configuration() const { return configuration_; }
    const std::vector<ArgumentDeclaration>& arguments() const { return arguments_.declarations(); }
    const std::vector<std::unique_ptr<CommandNode>>& subcommands() const { return subcommands_; }
    /// The subcommands shown in help and completion.
    std::vector<const CommandNode*> visibleSubcommands() const;
    const CommandNode* subcommand(std::string_view name) const;
    const CommandNode* parent() const { return parent_; }

    bool isRunnable() const { return make_ != nullptr; }
    /// Makes the command from what was parsed; only for a runnable command.
    std::unique_ptr<ParsableCommand> make(const ParsedValues& values) const { return make_(values); }

private:
    std::string name_;
    CommandConfiguration configuration_;
    Arguments arguments_;
    std::unique_ptr<ParsableCommand> (*make_)(const ParsedValues&);
    const CommandNode* parent_;
    std::vector<std::unique_ptr<CommandNode>> subcommands_;
};

} // namespace platform::cli
