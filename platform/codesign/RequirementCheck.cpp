/*
 * Parses a requirement text, verifies the file through the shared verification cache, and fails
 * with requirementNotSatisfied when the verified signature does not meet the requirement. The path
 * form opens the file first and then uses the descriptor form.
 */
#include "platform/codesign/RequirementCheck.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/Requirement.h"
#include "platform/codesign/ReadableFile.h"
#include "platform/codesign/VerificationCache.h"

namespace platform::codesign {

void checkRequirement(int fileDescriptor, std::string_view requirementText)
{
    // Parsing happens first, so a requirement with a syntax error fails before any signature is
    // read or verified.
    Requirement requirement = Requirement::parse(requirementText);
    auto signature = VerificationCache::shared().verify(fileDescriptor);
    if (!requirement.isSatisfiedBy(*signature))
        throw CodeSigningError(CodeSigningFailure::requirementNotSatisfied,
                               "code \"" + signature->codeDirectory.identifier + "\" does not satisfy its requirement");
}

void checkRequirement(const std::filesystem::path& file, std::string_view requirementText)
{
    posix::UniqueFd descriptor = openReadable(file);
    checkRequirement(descriptor.get(), requirementText);
}

} // namespace platform::codesign
