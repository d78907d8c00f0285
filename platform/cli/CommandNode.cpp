/*
 * Resolves a command descriptor into a tree. Each node builds its own subcommand nodes recursively
 * and owns them; children keep a raw pointer back to their parent, and `path` climbs those
 * pointers.
 */
#include "platform/cli/CommandNode.h"

#include "platform/cli/Naming.h"

namespace platform::cli {

CommandNode::CommandNode(const CommandDescriptor& descriptor, const CommandNode* parent)
    : configuration_(descriptor.configuration()), make_(descriptor.make), parent_(parent)
{
    // "InstallOptions" with no configured name becomes "install-options".
    name_ = configuration_.commandName.empty() ? kebabCase(descriptor.typeName) : configuration_.commandName;
    descriptor.declareArguments(arguments_);
    // `this` can be handed to children because a node cannot be copied, so its address stays
    // fixed.
    for (const CommandDescriptor& subcommand : configuration_.subcommands)
        subcommands_.push_back(std::make_unique<CommandNode>(subcommand, this));
}

std::string CommandNode::path() const
{
    // A node named "install" under the root "tool" gives "tool install".
    return parent_ ? parent_->path() + " " + name_ : name_;
}

std::vector<const CommandNode*> CommandNode::visibleSubcommands() const
{
    std::vector<const CommandNode*> visible;
    for (const auto& subcommand : subcommands_) {
        if (subcommand->configuration().shouldDisplay)
            visible.push_back(subcommand.get());
    }
    return visible;
}

const CommandNode* CommandNode::subcommand(std::string_view name) const
{
    for (const auto& subcommand : subcommands_) {
        if (subcommand->name() == name)
            return subcommand.get();
    }
    return nullptr;
}

} // namespace platform::cli
