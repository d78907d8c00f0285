/*
 * Unit tests for three separate pieces of the analytics client: the jittered, capped back-off and
 * its reset, turning a Retry-After value into a delay measured from a given moment, and deriving a
 * language tag from the locale environment variables. Each test walks a fixed table or sequence,
 * and streams the input value with each check so that a failure names it.
 */
#include "platform/analytics/Backoff.h"
#include "platform/analytics/EventFactory.h"
#include "platform/analytics/HttpTransport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace platform::analytics {
namespace {

using namespace std::chrono_literals;

TEST(BackoffTest, DelaysDoubleUpToTheCapWithJitterAndStartOverAfterReset)
{
    // With a 100 ms base and an 800 ms cap, each delay must fall between half its ceiling and the
    // ceiling. The ceilings double 100, 200, 400, then hold at 800.
    Backoff backoff(100ms, 800ms);
    for (int round = 0; round < 2; ++round) {
        for (const auto ceiling : {100ms, 200ms, 400ms, 800ms, 800ms, 800ms}) {
            const auto delay = backoff.next();
            EXPECT_GE(delay, ceiling / 2);
            EXPECT_LE(delay, ceiling);
        }
        // The second round expects the same ceilings starting again at 100 ms, which holds only if
        // reset restarts the doubling.
        backoff.reset();
    }
}

TEST(RetryAfterTest, SecondsAndDatesBecomeDelays)
{
    const auto now = std::chrono::system_clock::from_time_t(1'700'000'000);
    struct Case {
        const char* value;
        std::optional<std::chrono::seconds> delay;
    };
    // Plain seconds pass through and a very large count is capped at 24 hours. A date before now
    // gives zero rather than a negative delay. Text, a negative number and the empty string give
    // no delay at all.
    const Case cases[] = {
        {"5", 5s},
        {"0", 0s},
        {"Tue, 14 Nov 2023 22:13:30 GMT", 10s}, // 1'700'000'010
        {"Tue, 14 Nov 2023 22:13:00 GMT", 0s},  // already past
        {"99999999999", 24h},
        {"soon", std::nullopt},
        {"-3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, delay] : cases) {
        EXPECT_EQ(HttpTransport::parseRetryAfter(value, now), delay) << value;
    }
}

TEST(LocaleTest, LanguageTagComesFromTheFirstSetLocaleVariable)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de-DE"},
        {"fr_CA.UTF-8", nullptr, "de_DE.UTF-8", "fr-CA"},
        {nullptr, "sr_RS@latin", "de_DE", "sr-RS"},
        {nullptr, nullptr, "C.UTF-8", "en-US"},
        {nullptr, nullptr, nullptr, "en-US"},
    };
    for (const auto& entry : cases) {
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* values[] = {entry.all, entry.messages, entry.lang};
        for (int index = 0; index < 3; ++index) {
            // Every case sets or clears all three variables, so no value from an earlier case or
            // from the outer environment leaks in. LC_ALL wins over LC_MESSAGES, which wins over
            // LANG, and the encoding and modifier are dropped: sr_RS@latin gives sr-RS. The C
            // locale, or no locale at all, falls back to en-US.
            values[index] ? ::setenv(names[index], values[index], 1) : ::unsetenv(names[index]);
        }
        EXPECT_EQ(EventFactory::localeIdentifier(), entry.expected);
    }
}

} // namespace
} // namespace platform::analytics
