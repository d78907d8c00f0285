#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

/// A failure to read a record from JSON, typed like the platform decoder's.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { dataCorrupted, keyNotFound, typeMismatch, valueNotFound };

    DecodingError(Kind kind, std::string codingPath, const std::string& debugDescription);

    Kind kind() const { return kind_; }
    /// The key at which decoding failed, empty for the top level.
    const std::string& codingPath() const { return codingPath_; }
    std::string description() const { return what(); }

private:
    Kind kind_;
    std::string codingPath_;
};

/// Parses bytes that must hold one JSON object.
nlohmann::ordered_json decodeJsonObject(std::string_view bytes);

/// A required string member.
std::string decodeString(const nlohmann::ordered_json& object, const std::string& key);
/// An optional string member: absent or null gives nothing, another kind fails.
std::optional<std::string> decodeOptionalString(const nlohmann::ordered_json& object, const std::string& key);
/// An optional integer member: absent or null gives nothing, another kind fails.
std::optional<long long> decodeOptionalInteger(const nlohmann::ordered_json& object, const std::string& key);

} // namespace platform
