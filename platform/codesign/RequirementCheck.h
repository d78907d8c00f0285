#pragma once

#include <filesystem>
#include <string_view>

namespace platform::codesign {

/// Verifies the executable's signature (through the shared cache) and evaluates the requirement text
/// against it. Returns when both pass; throws CodeSigningError (a platform::Error in the
/// "QVCodeSigningErrorDomain") saying what failed otherwise, including a requirement it cannot parse.
void checkRequirement(int fileDescriptor, std::string_view requirementText);
void checkRequirement(const std::filesystem::path& file, std::string_view requirementText);

} // namespace platform::codesign
