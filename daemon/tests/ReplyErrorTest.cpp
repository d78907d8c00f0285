/*
 * Checks that replyError turns each kind of captured exception into an error whose description
 * keeps the failure's own text. A POSIX error keeps its domain, code and message, and the core's
 * two cases keep their domain and case name with codes 0 and 1. Any other exception gets the
 * daemon's domain, code 1 and the exception's message.
 */
#include "daemon/ReplyError.h"

#include "core/QVBrowserExtensionManager.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace qvdaemon {
namespace {

using CoreError = core::QVBrowserExtensionManager::Error;

// failure is the captured exception, and description is the exact text the converted error must
// produce.
struct Conversion {
    const char* name;
    std::exception_ptr failure;
    std::string description;
};

class ReplyErrorConversion : public ::testing::TestWithParam<Conversion> {};

// The application shows only the description, so it must carry the failure's own text.
TEST_P(ReplyErrorConversion, KeepsTheFailuresText)
{
    // Compares whole descriptions, so the domain and code must match as well as the message.
    EXPECT_EQ(replyError(GetParam().failure).description(), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReplyErrorConversion,
    ::testing::Values(
        Conversion{"FileError", std::make_exception_ptr(platform::Error::posix(EACCES)),
                   R"(Error Domain=NSPOSIXErrorDomain Code=13 "Permission denied")"},
        Conversion{"ConfigurationError", std::make_exception_ptr(CoreError(CoreError::Case::configurationError)),
                   R"(Error Domain=QVInstallerCore.QVBrowserExtensionManager.Error Code=0 "configurationError")"},
        Conversion{"FileCreationError", std::make_exception_ptr(CoreError(CoreError::Case::fileCreationError)),
                   R"(Error Domain=QVInstallerCore.QVBrowserExtensionManager.Error Code=1 "fileCreationError")"},
        Conversion{"OtherFailure", std::make_exception_ptr(std::runtime_error("out of descriptors")),
                   R"(Error Domain=com.quorvel.QVInstallerApp.qvinstallerd Code=1 "out of descriptors")"}),
    [](const ::testing::TestParamInfo<Conversion>& conversion) { return std::string(conversion.param.name); });

} // namespace
} // namespace qvdaemon
