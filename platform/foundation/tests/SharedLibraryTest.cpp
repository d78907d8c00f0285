/*
 * Tests SharedLibrary on libc: resolve fills a typed function pointer with a named symbol, and a
 * missing library or symbol throws std::runtime_error whose message names it.
 */
#include "platform/foundation/SharedLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

TEST(SharedLibrary, FindsTheFunctionsOfALibraryItOpens)
{
    const SharedLibrary library("libc.so.6");
    // resolve takes the pointer's type from the variable it fills.
    decltype(&::strlen) length = nullptr;
    library.resolve(length, "strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
}

TEST(SharedLibrary, SaysWhichLibraryOrFunctionIsMissing)
{
    try {
        SharedLibrary library("libqv-missing.so.1");
        FAIL() << "a missing library opened";
    } catch (const std::runtime_error& error) {
        // The message begins with the library name and carries the loader's reason.
        EXPECT_THAT(error.what(), AllOf(HasSubstr("could not load libqv-missing.so.1: "), HasSubstr("No such file")));
    }

    const SharedLibrary library("libc.so.6");
    void (*function)() = nullptr;
    try {
        library.resolve(function, "qv_missing_function");
        FAIL() << "a missing function was found";
    } catch (const std::runtime_error& error) {
        // A missing symbol gives a message of the form "<library> has no <symbol>".
        EXPECT_STREQ(error.what(), "libc.so.6 has no qv_missing_function");
    }
}

} // namespace
} // namespace platform
