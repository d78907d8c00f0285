#pragma once

#include <string>
#include <vector>

namespace platform::cli {

/// One argument a command declares: a boolean flag, or a list of enumeration cases read from one
/// long flag per case.
struct ArgumentDeclaration {
    enum class Kind { flag, enumerableFlags };

    Kind kind;
    /// The name under which the parsed value is stored.
    std::string key;
    /// For a flag, its spellings ("-g", "--verbose"); for a list, one flag per case, in case order.
    std::vector<std::string> spellings;
    std::string help;
};

} // namespace platform::cli
