#pragma once

#include <concepts>
#include <ranges>
#include <string_view>

namespace platform::cli {

/// Specialised for an enumeration whose cases are each a flag of their own: `allCases()` gives the
/// cases in order, `name(value)` a case's name, from which its long flag is formed ("--" + kebab case).
template <class E>
struct EnumerableFlagTraits;

template <class E>
concept EnumerableFlag = requires(E value) {
    { EnumerableFlagTraits<E>::allCases() } -> std::ranges::forward_range;
    { EnumerableFlagTraits<E>::name(value) } -> std::convertible_to<std::string_view>;
};

} // namespace platform::cli
