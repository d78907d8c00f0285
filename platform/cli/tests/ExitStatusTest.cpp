/*
 * Checks that exitStatus maps each kind of error to an exit status and to the text it writes. An
 * ExitCode gives its own code and prints nothing, and a CleanExit prints its output to standard
 * output with status 0. A UsageError writes its text to standard error with status 64, and any
 * other exception writes "Error: " and its message to standard error with status 1.
 */
#include "platform/cli/ExitStatus.h"

#include "platform/cli/CleanExit.h"
#include "platform/cli/ExitCode.h"
#include "platform/cli/UsageError.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>

namespace platform::cli {
namespace {

TEST(ExitStatus, PrintsWhatEachErrorCallsForAndGivesItsStatus)
{
    struct Case {
        const char* name;
        std::shared_ptr<std::exception> error;
        int status;
        std::string out;
        std::string err;
    };
    // Holding the errors as shared_ptr to std::exception lets one array mix types; exitStatus gets
    // each through the base reference, so it has to tell them apart at run time.
    const Case cases[] = {
        {"exit code", std::make_shared<ExitCode>(1), 1, "", ""},
        {"other exit code", std::make_shared<ExitCode>(3), 3, "", ""},
        {"clean exit", std::make_shared<CleanExit>("help text\n"), 0, "help text\n", ""},
        {"usage error", std::make_shared<UsageError>("bad", "Error: bad\nUsage: x\n"), 64, "", "Error: bad\nUsage: x\n"},
        {"any other error", std::make_shared<std::runtime_error>("boom"), 1, "", "Error: boom\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(exitStatus(*c.error, out, err), c.status) << c.name;
        EXPECT_EQ(out.str(), c.out) << c.name;
        EXPECT_EQ(err.str(), c.err) << c.name;
    }
}

} // namespace
} // namespace platform::cli
