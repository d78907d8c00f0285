/*
 * Tests the spawn constraint's factories, its encoding to JSON and property lists, its decoding,
 * and its raw-value and key lookups. Encoding cases pair a constraint with exact JSON text and
 * then decode that text back, so each case checks both directions. Failure cases wrap each decode
 * in a closure and check the thrown DecodingError's kind and coding path.
 */
#include "security/QVSASpawnConstraint.h"

#include "platform/foundation/JsonDecoding.h"
#include "platform/foundation/JsonEncoder.h"

#include "qv/BuildSettings.h"

#include <gtest/gtest.h>

namespace security {
namespace {

using Category = QVSASpawnConstraint::ValidationCategory;
using Key = QVSASpawnConstraint::CodingKeys;
using platform::DecodingError;
using platform::PropertyList;

// Expected values use the same build setting as the code, so the tests hold whatever team the
// build is configured with.
const std::string team = qv::build::teamIdentifier;
constexpr const char* daemonIdentifier = "com.quorvel.QVInstallerApp.qvinstallerd";

TEST(QVSASpawnConstraintTest, ConstructorsFillInTheMakersTeam)
{
    EXPECT_EQ(QVSASpawnConstraint::developerID(daemonIdentifier),
              QVSASpawnConstraint(team, Category::developerID, daemonIdentifier));
    EXPECT_EQ(QVSASpawnConstraint::development("com.example.tool"),
              QVSASpawnConstraint(team, Category::development, "com.example.tool"));
}

TEST(QVSASpawnConstraintTest, JsonHoldsThePresentFieldsInOrder)
{
    // Covers both categories, an empty constraint and a lone field, to show absent fields are
    // skipped rather than written as null.
    const std::vector<std::pair<QVSASpawnConstraint, std::string>> cases = {
        {QVSASpawnConstraint::developerID(daemonIdentifier),
         R"({"team-identifier":")" + team + R"(","validation-category":6,"signing-identifier":")" + daemonIdentifier + R"("})"},
        {QVSASpawnConstraint::development("com.example.tool"),
         R"({"team-identifier":")" + team + R"(","validation-category":3,"signing-identifier":"com.example.tool"})"},
        {QVSASpawnConstraint(std::nullopt, std::nullopt, std::nullopt), "{}"},
        {QVSASpawnConstraint(std::nullopt, Category::developerID, std::nullopt), R"({"validation-category":6})"},
    };
    for (const auto& [constraint, json] : cases) {
        EXPECT_EQ(platform::encodeJson(constraint.toJson()), json);
        // Round trip: the expected text must decode to the same constraint, compared with the
        // defaulted operator==.
        EXPECT_EQ(QVSASpawnConstraint::fromJson(platform::decodeJsonObject(json)), constraint) << json;
    }
}

TEST(QVSASpawnConstraintTest, ThePropertyListIsTheLaunchConstraintDictionary)
{
    const PropertyList expected(PropertyList::Dictionary{
        {"team-identifier", team}, {"validation-category", 6}, {"signing-identifier", daemonIdentifier}});
    const auto constraint = QVSASpawnConstraint::developerID(daemonIdentifier);
    EXPECT_EQ(constraint.propertyList(), expected);
    // Passes through XML and back, so the decoder is fed a dictionary as the parser produces it,
    // not only one built in memory.
    EXPECT_EQ(QVSASpawnConstraint::fromPropertyList(PropertyList::fromXml(expected.toXml())), constraint);
    // An all-empty constraint must equal a default-constructed PropertyList.
    EXPECT_EQ(QVSASpawnConstraint(std::nullopt, std::nullopt, std::nullopt).propertyList(), PropertyList());
}

TEST(QVSASpawnConstraintTest, DecodingReadsWhatIsPresentAndIgnoresTheRest)
{
    EXPECT_EQ(QVSASpawnConstraint::fromJson(platform::decodeJsonObject(R"({"validation-category":6})")),
              QVSASpawnConstraint(std::nullopt, Category::developerID, std::nullopt));
    // Null values count as absent and the unknown "other" key is ignored, so only
    // signing-identifier survives.
    EXPECT_EQ(QVSASpawnConstraint::fromJson(platform::decodeJsonObject(
                  R"({"team-identifier":null,"validation-category":null,"signing-identifier":"a","other":1})")),
              QVSASpawnConstraint(std::nullopt, std::nullopt, "a"));
    // An unrelated Label key is ignored in a property list too.
    EXPECT_EQ(QVSASpawnConstraint::fromPropertyList(PropertyList::Dictionary{{"Label", "x"}, {"team-identifier", "T"}}),
              QVSASpawnConstraint("T", std::nullopt, std::nullopt));
}

// One expected failure: a name for the trace, the decode to run, and the error kind and coding
// path it must throw.
struct Failure {
    std::string name;
    std::function<void()> decode;
    DecodingError::Kind kind;
    std::string key;
};

TEST(QVSASpawnConstraintTest, DecodingFailsForWrongKindsAndUnknownCategories)
{
    // Each helper captures its input by value and returns a closure, so parsing and decoding run
    // inside the loop's try rather than while the table is built.
    auto json = [](std::string text) { return [text] { QVSASpawnConstraint::fromJson(nlohmann::ordered_json::parse(text)); }; };
    auto plist = [](PropertyList value) { return [value] { QVSASpawnConstraint::fromPropertyList(value); }; };
    using D = PropertyList::Dictionary;
    // Categories outside 3 and 6 are dataCorrupted. Values of the wrong kind, including the string
    // "6" and 6.5, are typeMismatch. A non-dictionary gives an empty coding path.
    const std::vector<Failure> failures = {
        {"JSON category 5", json(R"({"validation-category":5})"), DecodingError::Kind::dataCorrupted, "validation-category"},
        {"JSON category 0", json(R"({"validation-category":0})"), DecodingError::Kind::dataCorrupted, "validation-category"},
        {"JSON category as text", json(R"({"validation-category":"6"})"), DecodingError::Kind::typeMismatch, "validation-category"},
        {"JSON category fractional", json(R"({"validation-category":6.5})"), DecodingError::Kind::typeMismatch, "validation-category"},
        {"JSON team as number", json(R"({"team-identifier":5})"), DecodingError::Kind::typeMismatch, "team-identifier"},
        {"JSON identifier as boolean", json(R"({"signing-identifier":true})"), DecodingError::Kind::typeMismatch, "signing-identifier"},
        {"JSON array", json("[]"), DecodingError::Kind::typeMismatch, ""},
        {"plist category 5", plist(D{{"validation-category", 5}}), DecodingError::Kind::dataCorrupted, "validation-category"},
        {"plist category as text", plist(D{{"validation-category", "6"}}), DecodingError::Kind::typeMismatch, "validation-category"},
        {"plist category as boolean", plist(D{{"validation-category", true}}), DecodingError::Kind::typeMismatch, "validation-category"},
        {"plist team as number", plist(D{{"team-identifier", 1}}), DecodingError::Kind::typeMismatch, "team-identifier"},
        {"plist identifier as array", plist(D{{"signing-identifier", PropertyList::Array{}}}), DecodingError::Kind::typeMismatch, "signing-identifier"},
        {"plist string", plist(PropertyList("x")), DecodingError::Kind::typeMismatch, ""},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        try {
            failure.decode();
            // Reached only when decode returns normally, which counts as a failure; an exception
            // of another type escapes the try and fails the test.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), failure.kind);
            EXPECT_EQ(error.codingPath(), failure.key);
        }
    }
}

TEST(QVSASpawnConstraintTest, RawValuesAndKeysMatchExactly)
{
    EXPECT_EQ(validationCategory(3), Category::development);
    EXPECT_EQ(validationCategory(6), Category::developerID);
    // Neighbours of the valid values, zero and a negative value all map to nothing.
    for (const long long other : {0LL, 1LL, 4LL, 5LL, 7LL, -6LL})
        EXPECT_EQ(validationCategory(other), std::nullopt) << other;
    EXPECT_EQ(rawValue(Category::development), 3);
    EXPECT_EQ(rawValue(Category::developerID), 6);

    EXPECT_EQ(codingKey("team-identifier"), Key::teamIdentifier);
    EXPECT_EQ(codingKey("validation-category"), Key::validationCategory);
    EXPECT_EQ(codingKey("signing-identifier"), Key::signingIdentifier);
    // Matching is exact: a change of case, a different separator, a trailing space and the empty
    // string all miss.
    for (const std::string_view other : {"Team-Identifier", "team_identifier", "team-identifier ", ""})
        EXPECT_EQ(codingKey(other), std::nullopt) << other;
    // Integer keys never match, even 0 and 1, which are the underlying values of real enumerators.
    EXPECT_EQ(codingKey(0), std::nullopt);
    EXPECT_EQ(codingKey(1), std::nullopt);
}

} // namespace
} // namespace security
