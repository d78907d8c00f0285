#pragma once

#include "platform/cli/EnumerableFlag.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace platform::cli {

/// What the parser read for one command, stored under each argument's key.
class ParsedValues {
public:
    void setFlag(const std::string& key, bool value) { flags_[key] = value; }
    void setCaseIndices(const std::string& key, std::vector<std::size_t> indices) { cases_[key] = std::move(indices); }

    /// Throws std::out_of_range for a key the command did not declare.
    bool flag(const std::string& key) const { return flags_.at(key); }

    /// The cases given for a list, in command-line order, repeats included; throws std::out_of_range for
    /// a key the command did not declare.
    template <EnumerableFlag E>
    std::vector<E> enumerableFlags(const std::string& key) const
    {
        const auto& all = EnumerableFlagTraits<E>::allCases();
        const std::vector<E> cases(std::ranges::begin(all), std::ranges::end(all));
        std::vector<E> result;
        for (const std::size_t index : cases_.at(key))
            result.push_back(cases.at(index));
        return result;
    }

private:
    std::map<std::string, bool, std::less<>> flags_;
    std::map<std::string, std::vector<std::size_t>, std::less<>> cases_;
};

} // namespace platform::cli
