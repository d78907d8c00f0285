/*
 * Reads members out of a parsed JSON object and reports each failure as a DecodingError whose kind
 * and key say what went wrong. decodeJsonObject parses the bytes once and insists on an object,
 * and the decode functions then look members up by key. The required getter tells a missing key, a
 * null and a wrong kind apart, while the optional getters share member, which folds a missing key
 * and a null into nothing.
 */
#include "platform/foundation/JsonDecoding.h"

namespace platform {

namespace {
// Gives the prefix of every error message; the trailing return only runs for a value outside the
// four named kinds, which a cast can produce.
const char* kindName(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::dataCorrupted: return "dataCorrupted";
    case DecodingError::Kind::keyNotFound: return "keyNotFound";
    case DecodingError::Kind::typeMismatch: return "typeMismatch";
    case DecodingError::Kind::valueNotFound: return "valueNotFound";
    }
    return "dataCorrupted";
}

// The pointer points into object and stays valid only while object is unchanged; null stands for
// both an absent key and a JSON null.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const std::string& key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}
} // namespace

// The message reads, for example, "keyNotFound at 'name': No value associated with key 'name'.";
// an empty codingPath drops the " at '...'" part.
DecodingError::DecodingError(Kind kind, std::string codingPath, const std::string& debugDescription)
    : std::runtime_error(std::string(kindName(kind)) + (codingPath.empty() ? "" : " at '" + codingPath + "'") + ": "
                         + debugDescription),
      kind_(kind), codingPath_(std::move(codingPath))
{
}

nlohmann::ordered_json decodeJsonObject(std::string_view bytes)
{
    // With exceptions turned off, bad input yields a discarded value, so malformed bytes surface
    // as a DecodingError rather than a library exception.
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(bytes, nullptr, false);
    if (value.is_discarded())
        throw DecodingError(DecodingError::Kind::dataCorrupted, "", "The given data was not valid JSON.");
    if (!value.is_object())
        throw DecodingError(DecodingError::Kind::typeMismatch, "", "Expected to decode a dictionary.");
    return value;
}

std::string decodeString(const nlohmann::ordered_json& object, const std::string& key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw DecodingError(DecodingError::Kind::keyNotFound, key, "No value associated with key '" + key + "'.");
    if (found->is_null())
        throw DecodingError(DecodingError::Kind::valueNotFound, key, "Expected a string but found null.");
    if (!found->is_string())
        throw DecodingError(DecodingError::Kind::typeMismatch, key, "Expected to decode a string.");
    return found->get<std::string>();
}

std::optional<std::string> decodeOptionalString(const nlohmann::ordered_json& object, const std::string& key)
{
    const auto* value = member(object, key);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_string())
        throw DecodingError(DecodingError::Kind::typeMismatch, key, "Expected to decode a string.");
    return value->get<std::string>();
}

std::optional<long long> decodeOptionalInteger(const nlohmann::ordered_json& object, const std::string& key)
{
    const auto* value = member(object, key);
    if (value == nullptr)
        return std::nullopt;
    // A number written with a fraction or exponent, such as 1.0, is a float in the parsed value
    // and fails here.
    if (!value->is_number_integer())
        throw DecodingError(DecodingError::Kind::typeMismatch, key, "Expected to decode an integer.");
    return value->get<long long>();
}

} // namespace platform
