#pragma once

#include "platform/foundation/PropertyList.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace security {

/// The launch constraint the service manager checks against a process's signature before it starts it.
class QVSASpawnConstraint {
public:
    /// The kind of signature the process must have, by its raw value.
    enum class ValidationCategory { development = 3, developerID = 6 };

    /// The serialised keys, in the order of the fields.
    enum class CodingKeys { teamIdentifier, validationCategory, signingIdentifier };

    QVSASpawnConstraint(std::optional<std::string> teamIdentifier, std::optional<ValidationCategory> validationCategory,
                        std::optional<std::string> signingIdentifier);

    /// The maker's team, signed for development, with `signingIdentifier`.
    static QVSASpawnConstraint development(std::string signingIdentifier);
    /// The maker's team, signed with a Developer ID, with `signingIdentifier`.
    static QVSASpawnConstraint developerID(std::string signingIdentifier);

    const std::optional<std::string>& teamIdentifier() const { return teamIdentifier_; }
    const std::optional<ValidationCategory>& validationCategory() const { return validationCategory_; }
    const std::optional<std::string>& signingIdentifier() const { return signingIdentifier_; }

    /// Present fields only, in field order, the category as its integer.
    nlohmann::ordered_json toJson() const;
    platform::PropertyList propertyList() const;

    /// Reads the three keys where present (null counts as absent) and ignores others; throws
    /// platform::DecodingError: typeMismatch for a field of the wrong kind (or no object at all),
    /// dataCorrupted for a category other than 3 or 6.
    static QVSASpawnConstraint fromJson(const nlohmann::ordered_json& object);
    static QVSASpawnConstraint fromPropertyList(const platform::PropertyList& dictionary);

    friend bool operator==(const QVSASpawnConstraint&, const QVSASpawnConstraint&) = default;

private:
    std::optional<std::string> teamIdentifier_;
    std::optional<ValidationCategory> validationCategory_;
    std::optional<std::string> signingIdentifier_;
};

/// The category of a raw value: 3 and 6, nothing for any other.
std::optional<QVSASpawnConstraint::ValidationCategory> validationCategory(long long rawValue);
long long rawValue(QVSASpawnConstraint::ValidationCategory category);

/// "team-identifier", "validation-category", "signing-identifier".
const char* stringValue(QVSASpawnConstraint::CodingKeys key);
/// The key whose string value is exactly `text`.
std::optional<QVSASpawnConstraint::CodingKeys> codingKey(std::string_view text);
/// Keys have no integer values: always nothing.
std::optional<QVSASpawnConstraint::CodingKeys> codingKey(int intValue);

} // namespace security
