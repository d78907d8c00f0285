#pragma once

#include <filesystem>
#include <ostream>

namespace qvcodesign {

/// Prints what a file's signature says (identifier, team, flags, hash, entitlements, the carried
/// certificates) before trusting it, then verifies it: "Signature=valid", or the CodeSigningError.
void displaySignature(const std::filesystem::path& file, std::ostream& out);

} // namespace qvcodesign
