#pragma once

#include "platform/foundation/Error.h"

#include <string>

namespace platform::codesign {

/// What went wrong while signing, verifying or checking a requirement; the error's code.
enum class CodeSigningFailure : long {
    notSigned = 1,
    malformedSignature = 2,
    invalidSignature = 3,
    untrustedChain = 4,
    missingCodeSigningUsage = 5,
    unhandledCriticalExtension = 6,
    modifiedProgram = 7,
    anchorsUnavailable = 8,
    requirementSyntax = 9,
    requirementNotSatisfied = 10,
    unreadableFile = 11,
    signingFailed = 12,
    infoPlistNotSealed = 13,
};

/// A platform error in the code-signing domain whose code is a `CodeSigningFailure`.
class CodeSigningError : public platform::Error {
public:
    CodeSigningError(CodeSigningFailure failure, std::string message);

    CodeSigningFailure failure() const { return static_cast<CodeSigningFailure>(code()); }

    static constexpr const char* errorDomain = "QVCodeSigningErrorDomain";
};

} // namespace platform::codesign
