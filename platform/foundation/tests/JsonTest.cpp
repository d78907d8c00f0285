/*
 * Tests JSON writing and reading: encodeJson writes compact text in insertion order, escaping '/'
 * as "\/" and leaving non-ASCII characters as they are, and each kind of decoding failure is
 * reported with its own DecodingError kind.
 */
#include "platform/foundation/JsonDecoding.h"
#include "platform/foundation/JsonEncoder.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(JsonEncoderTest, WritesCompactOrderedAndEscapesSlashes)
{
    nlohmann::ordered_json value;
    value["z"] = "https://host/a/b";
    value["a"] = 1;
    value["text"] = "é \"q\"";
    EXPECT_EQ(encodeJson(value), R"({"z":"https:\/\/host\/a\/b","a":1,"text":"é \"q\""})");
}

struct DecodeCase {
    const char* json;
    DecodingError::Kind kind;
};

class JsonDecodingFailureTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(JsonDecodingFailureTest, FailsWithItsKind)
{
    try {
        decodeString(decodeJsonObject(GetParam().json), "key");
        FAIL() << "expected a decoding error";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind);
    }
}

// Bad syntax is dataCorrupted, an array root or a number for a string is typeMismatch, an absent
// key is keyNotFound and null is valueNotFound.
INSTANTIATE_TEST_SUITE_P(Failures, JsonDecodingFailureTest,
                         ::testing::Values(DecodeCase{"{", DecodingError::Kind::dataCorrupted},
                                           DecodeCase{"[]", DecodingError::Kind::typeMismatch},
                                           DecodeCase{"{}", DecodingError::Kind::keyNotFound},
                                           DecodeCase{R"({"key":null})", DecodingError::Kind::valueNotFound},
                                           DecodeCase{R"({"key":1})", DecodingError::Kind::typeMismatch}));

TEST(JsonDecodingTest, OptionalMembers)
{
    const auto object = decodeJsonObject(R"({"s":"x","n":6,"null":null,"other":true})");
    EXPECT_EQ(decodeOptionalString(object, "s"), "x");
    EXPECT_EQ(decodeOptionalString(object, "missing"), std::nullopt);
    // For optional members a missing key and a null both give nothing, while a value of the wrong
    // type still throws.
    EXPECT_EQ(decodeOptionalString(object, "null"), std::nullopt);
    EXPECT_EQ(decodeOptionalInteger(object, "n"), 6);
    EXPECT_THROW(decodeOptionalInteger(object, "s"), DecodingError);
    EXPECT_THROW(decodeOptionalString(object, "other"), DecodingError);
}

} // namespace
} // namespace platform
