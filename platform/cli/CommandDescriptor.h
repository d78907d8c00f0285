#pragma once

#include "platform/cli/Arguments.h"
#include "platform/cli/Naming.h"
#include "platform/cli/ParsableCommand.h"
#include "platform/cli/ParsedValues.h"

#include <concepts>
#include <memory>
#include <string>
#include <typeinfo>

namespace platform::cli {

struct CommandConfiguration;

/// One command type with the type erased: its name, its configuration, its arguments and how to make it.
///
/// A command type has `static CommandConfiguration configuration()`, may have
/// `static void declareArguments(Arguments&)`, and, when it runs, derives from ParsableCommand and is
/// made from the ParsedValues (or default-constructed). A type that does not derive from ParsableCommand
/// has no run of its own: selecting it shows its help.
struct CommandDescriptor {
    std::string typeName;
    CommandConfiguration (*configuration)();
    void (*declareArguments)(Arguments&);
    /// Null for a command without a run of its own.
    std::unique_ptr<ParsableCommand> (*make)(const ParsedValues&);
};

template <class T>
concept DeclaresArguments = requires(Arguments& arguments) { T::declareArguments(arguments); };

template <class T>
CommandDescriptor command()
{
    CommandDescriptor descriptor{unqualifiedTypeName(typeid(T)), &T::configuration, [](Arguments&) {}, nullptr};
    if constexpr (DeclaresArguments<T>)
        descriptor.declareArguments = &T::declareArguments;
    if constexpr (std::derived_from<T, ParsableCommand>) {
        descriptor.make = [](const ParsedValues& values) -> std::unique_ptr<ParsableCommand> {
            if constexpr (std::constructible_from<T, const ParsedValues&>)
                return std::make_unique<T>(values);
            else
                return std::make_unique<T>();
        };
    }
    return descriptor;
}

} // namespace platform::cli
