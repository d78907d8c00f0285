#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::workspace {

/// The `Exec` line of a desktop entry, split into arguments by its quoting rules. Field codes are
/// expanded per argument after the split, so an expanded value is never split again.
class ExecLine {
public:
    /// What the entry-dependent field codes stand for.
    struct Entry {
        std::string name;     ///< `%c`
        std::string icon;     ///< `%i` gives `--icon <icon>` when not empty
        std::string location; ///< `%k`
    };

    /// Splits a value whose string escapes are already applied; throws `platform::Error` for an
    /// unbalanced quote or an empty line.
    static ExecLine parse(std::string_view exec);

    const std::vector<std::string>& arguments() const { return arguments_; }

    /// The command lines that open `urls`: one line when the arguments take a list (`%U`, `%F`) or
    /// no address at all (the addresses are then appended), else one line per address (`%u`, `%f`).
    /// `%f` and `%F` give a `file:` address's local path. Throws `platform::Error` for an unknown
    /// field code or a list code inside a longer argument.
    std::vector<std::vector<std::string>> commandLines(const std::vector<std::string>& urls, const Entry& entry) const;

private:
    explicit ExecLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    std::vector<std::string> arguments_;
};

} // namespace platform::workspace
