/*
 * Implements Value's kind checks, optional accessors and equality over its variant content_.
 */
#include "platform/xpc/Value.h"

namespace platform::xpc {

bool Value::fits(ValueKind kind) const
{
    switch (kind) {
    case ValueKind::string: return isNull() || isString();
    case ValueKind::data: return isNull() || isData();
    case ValueKind::error: return isNull() || isError();
    }
    // Reached only for a ValueKind outside the three enumerators.
    return false;
}

std::optional<std::string> Value::optionalString() const
{
    // Gives a copy of the content, or nothing for null and every other kind, so data asked for as
    // a string reads as absent.
    return isString() ? std::optional(string()) : std::nullopt;
}

std::optional<Data> Value::optionalData() const
{
    return isData() ? std::optional(data()) : std::nullopt;
}

std::optional<platform::Error> Value::optionalError() const
{
    return isError() ? std::optional(error()) : std::nullopt;
}

bool operator==(const Value& a, const Value& b)
{
    // Two errors must agree both by the error's own equality and by message.
    if (a.isError() && b.isError())
        return a.error() == b.error() && a.error().message() == b.error().message();
    // Null equals null because the monostate alternatives compare equal; values of different kinds
    // are never equal.
    return a.content_.index() == b.content_.index() && (a.isError() || a.content_ == b.content_);
}

} // namespace platform::xpc
