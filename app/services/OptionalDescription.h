#pragma once

#include <optional>
#include <string>
#include <type_traits>

namespace app {

/// A value whose type has a raw value (found through `rawValue(value)`).
template <class T>
concept RawRepresentable = requires(const T& value) { rawValue(value); };

/// How log lines show an optional raw-valued value: "(null)" when empty, else its raw value.
template <RawRepresentable T>
std::string description(const std::optional<T>& value)
{
    if (!value)
        return "(null)";
    const auto raw = rawValue(*value);
    if constexpr (std::is_arithmetic_v<decltype(raw)>)
        return std::to_string(raw);
    else
        return std::string(raw);
}

} // namespace app
