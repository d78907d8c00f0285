#pragma once

#include <optional>
#include <string>

namespace platform::cli {

/// How a boolean flag is spelled: a short name (`-g`), a long name (`--verbose`) or both.
struct FlagNames {
    std::optional<char> shortName;
    std::string longName;
};

} // namespace platform::cli
