/*
 * Wraps a CodeSigningFailure as a platform::Error in the code-signing domain, using the failure as
 * its numeric code.
 */
#include "platform/codesign/CodeSigningError.h"

namespace platform::codesign {

CodeSigningError::CodeSigningError(CodeSigningFailure failure, std::string message)
    : platform::Error(errorDomain, static_cast<long>(failure), std::move(message))
{
}

} // namespace platform::codesign
