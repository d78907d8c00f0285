#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

/// One value of a property list: a dictionary (keys keep their order), an array, a string, an integer,
/// a boolean, bytes or a real number. Reads and writes the XML form.
class PropertyList {
public:
    using Dictionary = std::vector<std::pair<std::string, PropertyList>>;
    using Array = std::vector<PropertyList>;
    using Data = std::vector<std::uint8_t>;

    enum class Kind { dictionary, array, string, integer, boolean, data, real };

    /// An empty dictionary.
    PropertyList() : value_(Dictionary{}) {}
    PropertyList(Dictionary value) : value_(std::move(value)) {}
    PropertyList(Array value) : value_(std::move(value)) {}
    PropertyList(std::string value) : value_(std::move(value)) {}
    PropertyList(const char* value) : value_(std::string(value)) {}
    PropertyList(bool value) : value_(value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    PropertyList(T value) : value_(static_cast<std::int64_t>(value))
    {
    }
    PropertyList(double value) : value_(value) {}
    PropertyList(Data value) : value_(std::move(value)) {}

    /// Parses an XML property list; throws `platform::Error` when the bytes are not one, or hold kinds
    /// of value this type does not carry (dates, identifiers).
    static PropertyList fromXml(std::string_view xml);
    /// The XML form (version 1.0, UTF-8), keys in their order.
    std::string toXml() const;

    Kind kind() const { return static_cast<Kind>(value_.index()); }

    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }
    Dictionary* dictionary() { return std::get_if<Dictionary>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    Array* array() { return std::get_if<Array>(&value_); }
    const std::string* string() const { return std::get_if<std::string>(&value_); }
    std::optional<std::int64_t> integer() const;
    std::optional<bool> boolean() const;
    std::optional<double> real() const;
    const Data* data() const { return std::get_if<Data>(&value_); }

    /// The value under a key of a dictionary; nothing for a missing key or when this is no dictionary.
    const PropertyList* find(std::string_view key) const;
    /// Replaces the value under a key in place, or appends it; throws `std::logic_error` on a non-dictionary.
    void set(const std::string& key, PropertyList value);
    /// Removes a key of a dictionary; false when there was none.
    bool remove(std::string_view key);

    friend bool operator==(const PropertyList& a, const PropertyList& b) = default;

private:
    // The order of the alternatives follows `Kind`.
    std::variant<Dictionary, Array, std::string, std::int64_t, bool, Data, double> value_;
};

} // namespace platform
