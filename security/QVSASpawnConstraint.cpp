/*
 * Holds a launch constraint of up to three optional fields and converts it both ways between JSON
 * and a property list. Encoding writes only the fields that are present, in team, category,
 * signing order, with the category as its integer raw value. Decoding reads the same three keys
 * through stringValue and maps the integer back through validationCategory. It throws
 * DecodingError when a value has the wrong kind or the integer is not 3 or 6. The two factory
 * constructors fill in the build's team identifier.
 */
#include "security/QVSASpawnConstraint.h"

#include "platform/foundation/JsonDecoding.h"

#include "qv/BuildSettings.h"

namespace security {

namespace {

using Key = QVSASpawnConstraint::CodingKeys;
using platform::DecodingError;

// Turns a decoded integer into a category; any value but 3 or 6 becomes a dataCorrupted error
// whose coding path is the category key, e.g. 5 gives the message ending "invalid Int value 5".
QVSASpawnConstraint::ValidationCategory categoryOf(long long raw)
{
    const auto category = validationCategory(raw);
    if (!category)
        throw DecodingError(DecodingError::Kind::dataCorrupted, stringValue(Key::validationCategory),
                            "Cannot initialize ValidationCategory from invalid Int value " + std::to_string(raw));
    return *category;
}

// Builds, but does not throw, a typeMismatch error whose coding path is the key; callers throw the
// result.
DecodingError typeMismatch(Key key, const char* expected)
{
    return DecodingError(DecodingError::Kind::typeMismatch, stringValue(key),
                         std::string("Expected to decode ") + expected + " but found another kind of value.");
}

} // namespace

QVSASpawnConstraint::QVSASpawnConstraint(std::optional<std::string> teamIdentifier,
                                         std::optional<ValidationCategory> validationCategory,
                                         std::optional<std::string> signingIdentifier)
    : teamIdentifier_(std::move(teamIdentifier)), validationCategory_(validationCategory),
      signingIdentifier_(std::move(signingIdentifier))
{
}

// The team comes from the build settings, so the constraint carries whichever team identifier the
// build was configured with.
QVSASpawnConstraint QVSASpawnConstraint::development(std::string signingIdentifier)
{
    return QVSASpawnConstraint(qv::build::teamIdentifier, ValidationCategory::development, std::move(signingIdentifier));
}

QVSASpawnConstraint QVSASpawnConstraint::developerID(std::string signingIdentifier)
{
    return QVSASpawnConstraint(qv::build::teamIdentifier, ValidationCategory::developerID, std::move(signingIdentifier));
}

// ordered_json keeps insertion order, so keys come out as team, category, signing; the tests
// compare the encoded text byte for byte.
nlohmann::ordered_json QVSASpawnConstraint::toJson() const
{
    // Starting from an explicit object makes an all-empty constraint encode as {} rather than
    // null.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (teamIdentifier_)
        object[stringValue(Key::teamIdentifier)] = *teamIdentifier_;
    if (validationCategory_)
        object[stringValue(Key::validationCategory)] = rawValue(*validationCategory_);
    if (signingIdentifier_)
        object[stringValue(Key::signingIdentifier)] = *signingIdentifier_;
    return object;
}

platform::PropertyList QVSASpawnConstraint::propertyList() const
{
    platform::PropertyList dictionary;
    if (teamIdentifier_)
        dictionary.set(stringValue(Key::teamIdentifier), *teamIdentifier_);
    if (validationCategory_)
        dictionary.set(stringValue(Key::validationCategory), rawValue(*validationCategory_));
    if (signingIdentifier_)
        dictionary.set(stringValue(Key::signingIdentifier), *signingIdentifier_);
    return dictionary;
}

// A non-object such as an array fails with an empty coding path before any key is looked at.
QVSASpawnConstraint QVSASpawnConstraint::fromJson(const nlohmann::ordered_json& object)
{
    if (!object.is_object())
        throw DecodingError(DecodingError::Kind::typeMismatch, "", "Expected to decode a dictionary.");
    // The category arrives as a plain integer and is checked separately by categoryOf, so an
    // unknown value throws even when the other fields are well formed.
    const auto raw = platform::decodeOptionalInteger(object, stringValue(Key::validationCategory));
    return QVSASpawnConstraint(platform::decodeOptionalString(object, stringValue(Key::teamIdentifier)),
                               raw ? std::optional(categoryOf(*raw)) : std::nullopt,
                               platform::decodeOptionalString(object, stringValue(Key::signingIdentifier)));
}

// Same contract as fromJson for a property list: the value must be a dictionary, keys other than
// the three are ignored, and a present key of the wrong kind throws typeMismatch.
QVSASpawnConstraint QVSASpawnConstraint::fromPropertyList(const platform::PropertyList& dictionary)
{
    if (dictionary.dictionary() == nullptr)
        throw DecodingError(DecodingError::Kind::typeMismatch, "", "Expected to decode a dictionary.");
    // Reads one optional string key: absent gives nothing, any non-string value throws with that
    // key as the path.
    auto text = [&](Key key) -> std::optional<std::string> {
        const platform::PropertyList* value = dictionary.find(stringValue(key));
        if (value == nullptr)
            return std::nullopt;
        if (value->string() == nullptr)
            throw typeMismatch(key, "a string");
        return *value->string();
    };
    std::optional<ValidationCategory> category;
    if (const platform::PropertyList* value = dictionary.find(stringValue(Key::validationCategory))) {
        // A boolean or string here yields no integer, so it throws typeMismatch before reaching
        // categoryOf.
        const auto raw = value->integer();
        if (!raw)
            throw typeMismatch(Key::validationCategory, "an integer");
        category = categoryOf(*raw);
    }
    return QVSASpawnConstraint(text(Key::teamIdentifier), category, text(Key::signingIdentifier));
}

// Only the two enumerator values map back; negative and out-of-range values fall to nothing.
std::optional<QVSASpawnConstraint::ValidationCategory> validationCategory(long long rawValue)
{
    switch (rawValue) {
    case 3: return QVSASpawnConstraint::ValidationCategory::development;
    case 6: return QVSASpawnConstraint::ValidationCategory::developerID;
    default: return std::nullopt;
    }
}

// Casts straight from the enum, so the raw values are the enumerator values 3 and 6 fixed in the
// header.
long long rawValue(QVSASpawnConstraint::ValidationCategory category)
{
    return static_cast<long long>(category);
}

const char* stringValue(QVSASpawnConstraint::CodingKeys key)
{
    switch (key) {
    case Key::teamIdentifier: return "team-identifier";
    case Key::validationCategory: return "validation-category";
    case Key::signingIdentifier: return "signing-identifier";
    }
    // Reached only for a value outside the three enumerators, which a cast can produce.
    return "";
}

std::optional<QVSASpawnConstraint::CodingKeys> codingKey(std::string_view text)
{
    // Exact, case-sensitive comparison with each key's string; a trailing space or an underscore
    // finds nothing.
    for (const Key key : {Key::teamIdentifier, Key::validationCategory, Key::signingIdentifier}) {
        if (text == stringValue(key))
            return key;
    }
    return std::nullopt;
}

std::optional<QVSASpawnConstraint::CodingKeys> codingKey(int)
{
    return std::nullopt;
}

} // namespace security
