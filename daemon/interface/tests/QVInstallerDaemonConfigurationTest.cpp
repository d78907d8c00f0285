/*
 * Pins the handshake record's wire format: the exact encoded bytes, slash escaping and its round
 * trip, and tolerance of extra members. It also covers equality, the decoder's error kind for each
 * malformed input, and case-sensitive key lookup.
 */
#include "daemon/interface/QVInstallerDaemonConfiguration.h"

#include "platform/foundation/JsonDecoding.h"

#include <gtest/gtest.h>

namespace qvdaemon {
namespace {

using platform::DecodingError;

TEST(QVInstallerDaemonConfiguration, EncodesTheExactHandshakeBytes)
{
    EXPECT_EQ(QVInstallerDaemonConfiguration{"1.0.0"}.encoded(), R"({"currentVersion":"1.0.0"})");
    // The platform's encoder escapes slashes; the application decodes them back.
    const QVInstallerDaemonConfiguration slashed{"1.0/beta"};
    EXPECT_EQ(slashed.encoded(), R"({"currentVersion":"1.0\/beta"})");
    // The escaped form decodes back to the original "1.0/beta".
    EXPECT_EQ(QVInstallerDaemonConfiguration::decoded(slashed.encoded()), slashed);
}

TEST(QVInstallerDaemonConfiguration, DecodesTheVersionAndIgnoresOtherMembers)
{
    // An unknown member placed before the key is skipped.
    EXPECT_EQ(QVInstallerDaemonConfiguration::decoded(R"({"build":7,"currentVersion":"1.0.0"})").currentVersion, "1.0.0");
}

TEST(QVInstallerDaemonConfiguration, EqualityIsExactOnTheVersion)
{
    EXPECT_EQ(QVInstallerDaemonConfiguration{"1.0.0"}, QVInstallerDaemonConfiguration{"1.0.0"});
    // Versions are compared as plain strings, so "1.0.0" and "1.0" differ.
    EXPECT_NE(QVInstallerDaemonConfiguration{"1.0.0"}, QVInstallerDaemonConfiguration{"1.0"});
}

// One malformed input, together with the DecodingError kind it must raise.
struct DecodingFailure {
    const char* bytes;
    DecodingError::Kind kind;
};

class QVInstallerDaemonConfigurationDecoding : public ::testing::TestWithParam<DecodingFailure> {};

TEST_P(QVInstallerDaemonConfigurationDecoding, FailsWithTheDecodersError)
{
    try {
        QVInstallerDaemonConfiguration::decoded(GetParam().bytes);
        // This line is reached only if decoding succeeded, which is a failure for these inputs. An
        // exception other than DecodingError escapes and also fails the test.
        FAIL() << "decoded " << GetParam().bytes;
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
    }
}

// A missing or misspelled key gives keyNotFound, a number or an array gives typeMismatch, and null
// gives valueNotFound. Text that is not JSON, or no text at all, gives dataCorrupted.
INSTANTIATE_TEST_SUITE_P(Cases, QVInstallerDaemonConfigurationDecoding,
                         ::testing::Values(DecodingFailure{"{}", DecodingError::Kind::keyNotFound},
                                           DecodingFailure{R"({"currentVersion":100})", DecodingError::Kind::typeMismatch},
                                           DecodingFailure{R"({"currentVersion":null})", DecodingError::Kind::valueNotFound},
                                           DecodingFailure{R"({"CurrentVersion":"1.0.0"})", DecodingError::Kind::keyNotFound},
                                           DecodingFailure{R"(["1.0.0"])", DecodingError::Kind::typeMismatch},
                                           DecodingFailure{"1.0.0", DecodingError::Kind::dataCorrupted},
                                           DecodingFailure{"", DecodingError::Kind::dataCorrupted}));

TEST(QVInstallerDaemonConfigurationCodingKeys, OnlyTheExactStringNamesTheKey)
{
    EXPECT_EQ(daemonConfigurationCodingKey("currentVersion"), DaemonConfigurationCodingKeys::currentVersion);
    // Key matching is case sensitive.
    EXPECT_EQ(daemonConfigurationCodingKey("currentversion"), std::nullopt);
    // Integer keys are never valid, not even 0.
    EXPECT_EQ(daemonConfigurationCodingKey(0), std::nullopt);
}

} // namespace
} // namespace qvdaemon
