#pragma once

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::testing {

/// The sanitizers' settings this test runs with, as `NAME=value`: programs a test starts with an
/// environment of their own (through the service manager, or with only the variables it names) get
/// them too, so that what their sanitizers find is reported as the test's is.
inline std::vector<std::string> sanitizerSettings()
{
    constexpr std::array names{"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"};
    std::vector<std::string> settings;
    for (const char* name : names)
        if (const char* value = std::getenv(name))
            settings.push_back(std::string(name) + "=" + value);
    return settings;
}

} // namespace platform::testing
