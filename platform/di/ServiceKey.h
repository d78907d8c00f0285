#pragma once

#include <string_view>

namespace platform::di {

/// The name of a registration together with the type it holds. Declared once per service, it is what
/// registering and resolving take, so that a misspelt name or a wrong type does not compile. The name
/// is what errors and logs show; it is a literal, kept for the life of the program.
template <class T>
class ServiceKey {
public:
    using Service = T;

    explicit consteval ServiceKey(std::string_view name) : name_(name) {}

    constexpr std::string_view name() const { return name_; }

private:
    std::string_view name_;
};

} // namespace platform::di
