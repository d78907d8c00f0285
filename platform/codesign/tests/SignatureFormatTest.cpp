/*
 * Checks the two parts of the signature format on their own: the fixed-size trailer that records
 * the code-directory and signature lengths, and the JSON code directory. Each test either encodes
 * a known value and parses it back, or spoils one part and expects parsing to throw a
 * CodeSigningError with a specific failure. The helper failureOf turns a thrown error into its
 * failure code, so the table-driven cases can compare codes directly.
 */
#include "platform/codesign/CodeDirectory.h"
#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/SignatureTrailer.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform::codesign {
namespace {

// Returns the failure of the CodeSigningError the action throws. If nothing is thrown, the test is
// marked failed and signingFailed is returned, a value no case here expects, so the comparison
// also shows a mismatch. Exceptions of other types propagate out of the helper.
CodeSigningFailure failureOf(auto&& action)
{
    try {
        action();
    } catch (const CodeSigningError& error) {
        return error.failure();
    }
    ADD_FAILURE() << "no error";
    return CodeSigningFailure::signingFailed;
}

TEST(CodeSigningFormat, TrailerRoundTripsTheLayout)
{
    auto trailer = SignatureTrailer::encode(100, 2000);
    auto layout = SignatureTrailer::parse(trailer, 5000);
    EXPECT_EQ(layout.codeDirectoryLength, 100u);
    EXPECT_EQ(layout.signatureLength, 2000u);
    // The program is whatever precedes the code directory, signature and trailer: 5000 - 100 -
    // 2000 - SignatureTrailer::size.
    EXPECT_EQ(layout.programLength, 5000u - 100 - 2000 - SignatureTrailer::size);
}

TEST(CodeSigningFormat, TrailerThatDoesNotFitIsRefused)
{
    struct Case {
        const char* name;
        std::uint64_t codeDirectory, signature, fileSize;
        CodeSigningFailure expected;
    };
    // Adding two lengths this large overflows 64 bits to a small sum; the case expects parse to
    // refuse it as malformedSignature.
    const std::uint64_t huge = UINT64_MAX - 10;
    // The first case's file holds 10 + 20 + size bytes while the trailer claims 11 + 20, which
    // would leave a program length of -1. Only a file too short to hold a trailer at all counts as
    // notSigned; every other case is malformedSignature.
    const Case cases[] = {
        {"one byte past the start", 11, 20, 10 + 20 + SignatureTrailer::size, CodeSigningFailure::malformedSignature},
        {"no code directory", 0, 20, 1000, CodeSigningFailure::malformedSignature},
        {"no signature", 20, 0, 1000, CodeSigningFailure::malformedSignature},
        {"lengths that wrap around", huge, huge, 1000, CodeSigningFailure::malformedSignature},
        {"file shorter than a trailer", 1, 1, SignatureTrailer::size - 1, CodeSigningFailure::notSigned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto trailer = SignatureTrailer::encode(c.codeDirectory, c.signature);
        EXPECT_EQ(failureOf([&] { SignatureTrailer::parse(trailer, c.fileSize); }), c.expected);
    }
}

TEST(CodeSigningFormat, TrailerWithoutMagicMeansNotSigned)
{
    auto trailer = SignatureTrailer::encode(10, 20);
    // Alters the trailer's last byte, which this test treats as part of the magic; without the
    // magic, parse reports notSigned rather than a length error.
    trailer.back() ^= 1;
    EXPECT_EQ(failureOf([&] { SignatureTrailer::parse(trailer, 1000); }), CodeSigningFailure::notSigned);
}

// Sets every field, including nested entitlement values, so that a round trip covers each one.
CodeDirectory sampleDirectory()
{
    CodeDirectory directory;
    directory.identifier = "com.example.tool";
    directory.teamIdentifier = "AB12CD34EF";
    directory.flags = CodeDirectory::runtimeFlag;
    directory.entitlements = {{"com.example.flag", true}, {"com.example.list", {"a", "b"}}};
    directory.programLength = 4096;
    // 32 bytes, which serialise as 64 hexadecimal characters; the malformed cases below replace
    // them with 4 characters, or with 64 characters that are not hexadecimal.
    directory.programHash.assign(32, 0xab);
    return directory;
}

TEST(CodeSigningFormat, CodeDirectoryRoundTrips)
{
    auto original = sampleDirectory();
    std::string bytes = original.serialize();
    auto parsed = CodeDirectory::parse(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_EQ(parsed.identifier, original.identifier);
    EXPECT_EQ(parsed.teamIdentifier, original.teamIdentifier);
    EXPECT_EQ(parsed.flags, original.flags);
    EXPECT_EQ(parsed.entitlements, original.entitlements);
    EXPECT_EQ(parsed.programLength, original.programLength);
    EXPECT_EQ(parsed.programHash, original.programHash);
    // runtimeFlag is described as its hexadecimal value followed by its name in parentheses.
    EXPECT_EQ(parsed.flagsDescription(), "0x10000(runtime)");
}

TEST(CodeSigningFormat, MalformedCodeDirectoryIsRefused)
{
    // Starts from valid JSON, so each case breaks exactly one field and the refusal can be traced
    // to it.
    auto valid = nlohmann::json::parse(sampleDirectory().serialize());
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> spoil;
    };
    const Case cases[] = {
        {"not an object", [](nlohmann::json& j) { j = nlohmann::json::array(); }},
        {"other version", [](nlohmann::json& j) { j["version"] = 2; }},
        {"missing identifier", [](nlohmann::json& j) { j.erase("identifier"); }},
        {"empty identifier", [](nlohmann::json& j) { j["identifier"] = ""; }},
        {"identifier not a string", [](nlohmann::json& j) { j["identifier"] = 7; }},
        {"negative flags", [](nlohmann::json& j) { j["flags"] = -1; }},
        {"flags beyond 32 bits", [](nlohmann::json& j) { j["flags"] = 1ull << 40; }},
        {"other hash type", [](nlohmann::json& j) { j["hashType"] = "sha1"; }},
        {"short hash", [](nlohmann::json& j) { j["programHash"] = "abcd"; }},
        {"hash not hexadecimal", [](nlohmann::json& j) { j["programHash"] = std::string(64, 'z'); }},
        {"entitlements not a dictionary", [](nlohmann::json& j) { j["entitlements"] = nlohmann::json::array(); }},
        {"program length as text", [](nlohmann::json& j) { j["programLength"] = "4096"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied for each case, so changes do not accumulate from one case to the next.
        auto spoiled = valid;
        c.spoil(spoiled);
        std::string bytes = spoiled.dump();
        EXPECT_EQ(failureOf([&] { CodeDirectory::parse(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())); }),
                  CodeSigningFailure::malformedSignature);
    }
    // Forty characters cut the object short, so the text is not valid JSON; it must still surface
    // as malformedSignature and not as a JSON library exception.
    std::string truncated = valid.dump().substr(0, 40);
    EXPECT_EQ(failureOf([&] { CodeDirectory::parse(std::span(reinterpret_cast<const unsigned char*>(truncated.data()), truncated.size())); }),
              CodeSigningFailure::malformedSignature);
}

} // namespace
} // namespace platform::codesign
