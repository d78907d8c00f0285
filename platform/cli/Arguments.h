#pragma once

#include "platform/cli/ArgumentDeclaration.h"
#include "platform/cli/EnumerableFlag.h"
#include "platform/cli/FlagNames.h"
#include "platform/cli/Naming.h"

#include <string>
#include <vector>

namespace platform::cli {

/// The arguments one command declares, in declaration order.
class Arguments {
public:
    /// A boolean flag, false unless given.
    void flag(std::string key, const FlagNames& names, std::string help);

    /// The cases of E given as flags, one long flag per case, collected in command-line order. The list
    /// has no default value, so at least one of its flags must be given. The help belongs to the whole list.
    template <EnumerableFlag E>
    void enumerableFlags(std::string key, std::string help)
    {
        std::vector<std::string> spellings;
        for (const E& value : EnumerableFlagTraits<E>::allCases())
            spellings.push_back("--" + kebabCase(EnumerableFlagTraits<E>::name(value)));
        add({ArgumentDeclaration::Kind::enumerableFlags, std::move(key), std::move(spellings), std::move(help)});
    }

    const std::vector<ArgumentDeclaration>& declarations() const { return declarations_; }

private:
    void add(ArgumentDeclaration declaration);

    std::vector<ArgumentDeclaration> declarations_;
};

} // namespace platform::cli
