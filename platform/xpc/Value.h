#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::xpc {

using Data = std::vector<std::uint8_t>;

/// What an argument of a declared method may carry; null is accepted for every kind.
enum class ValueKind { string, data, error };

/// One argument that crosses a connection: null, a string, bytes or an error.
class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(std::string text) : content_(std::move(text)) {}
    Value(const char* text) : content_(std::string(text)) {}
    Value(Data bytes) : content_(std::move(bytes)) {}
    Value(platform::Error error) : content_(std::move(error)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(content_); }
    bool isString() const { return std::holds_alternative<std::string>(content_); }
    bool isData() const { return std::holds_alternative<Data>(content_); }
    bool isError() const { return std::holds_alternative<platform::Error>(content_); }

    /// True for null and for a value of `kind`.
    bool fits(ValueKind kind) const;

    /// The content; throws std::bad_variant_access for another kind.
    const std::string& string() const { return std::get<std::string>(content_); }
    const Data& data() const { return std::get<Data>(content_); }
    const platform::Error& error() const { return std::get<platform::Error>(content_); }

    /// Null or the content, for arguments declared as optional.
    std::optional<std::string> optionalString() const;
    std::optional<Data> optionalData() const;
    std::optional<platform::Error> optionalError() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, std::string, Data, platform::Error> content_;
};

using Arguments = std::vector<Value>;

} // namespace platform::xpc
