/*
 * Maps Shell values to their names and back; the shells array lists every case for the reverse
 * lookup.
 */
#include "platform/cli/Shell.h"

#include <array>

namespace platform::cli {

namespace {
constexpr std::array shells{Shell::bash, Shell::zsh, Shell::fish};
}

std::string_view shellName(Shell shell)
{
    switch (shell) {
    case Shell::bash:
        return "bash";
    case Shell::zsh:
        return "zsh";
    case Shell::fish:
        return "fish";
    }
    return {};
}

std::optional<Shell> shellNamed(std::string_view name)
{
    for (const Shell shell : shells) {
        if (shellName(shell) == name)
            return shell;
    }
    // Matching is exact and case-sensitive, so "Bash" gives nullopt.
    return std::nullopt;
}

} // namespace platform::cli
