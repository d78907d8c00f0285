#pragma once

#include <concepts>
#include <exception>
#include <string>
#include <string_view>

namespace platform::log {

/// One value handed to a format string: a string, a number or an object's description.
class Argument {
public:
    enum class Kind { string, number, object };

    Argument(const char* text) : kind_(Kind::string), text_(text ? text : "(null)") {}
    Argument(std::string_view text) : kind_(Kind::string), text_(text) {}
    Argument(const std::string& text) : kind_(Kind::string), text_(text) {}
    template <std::integral T>
    Argument(T number) : kind_(Kind::number), text_(std::to_string(number))
    {
    }
    /// Anything with a `description()`: shown through `%@`.
    template <class T>
        requires requires(const T& value) {
            { value.description() } -> std::convertible_to<std::string>;
        }
    Argument(const T& value) : kind_(Kind::object), text_(value.description())
    {
    }
    Argument(const std::exception& error) : kind_(Kind::object), text_(error.what()) {}

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }

private:
    Kind kind_;
    std::string text_;
};

} // namespace platform::log
