/*
 * Collects a command's argument declarations in order. `flag` turns a short and a long name into
 * spellings; `add` throws `std::invalid_argument` for a key declared twice. Only keys are
 * compared, not spellings.
 */
#include "platform/cli/Arguments.h"

#include <algorithm>
#include <stdexcept>

namespace platform::cli {

void Arguments::flag(std::string key, const FlagNames& names, std::string help)
{
    // Short name 'v' and long name "verbose" give {"-v", "--verbose"}.
    std::vector<std::string> spellings;
    if (names.shortName)
        spellings.push_back(std::string("-") + *names.shortName);
    if (!names.longName.empty())
        spellings.push_back("--" + names.longName);
    if (spellings.empty())
        throw std::invalid_argument("The flag '" + key + "' has neither a short nor a long name.");
    add({ArgumentDeclaration::Kind::flag, std::move(key), std::move(spellings), std::move(help)});
}

void Arguments::add(ArgumentDeclaration declaration)
{
    const bool taken = std::ranges::any_of(declarations_, [&](const ArgumentDeclaration& existing) {
        return existing.key == declaration.key;
    });
    if (taken)
        throw std::invalid_argument("The argument key '" + declaration.key + "' is declared twice.");
    declarations_.push_back(std::move(declaration));
}

} // namespace platform::cli
