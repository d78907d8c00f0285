#pragma once

#include <filesystem>
#include <ostream>

namespace tools {

/// Prints what a file's signature says (identifier, team, flags, hash, entitlements, the carried
/// certificates) without trusting it, then whether it verifies. Answers whether it verified.
bool displaySignature(const std::filesystem::path& file, std::ostream& out);

} // namespace tools
