#pragma once

#include "platform/codesign/VerifiedSignature.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform::codesign {

/// The bundle whose program `executable` is (`<bundle>.app/Contents/MacOS/<name>`), or nothing.
std::optional<std::filesystem::path> enclosingBundle(const std::filesystem::path& executable);

/// Reads the bundle's `Contents/Info.plist` once and answers its bytes when they are the ones the
/// verified signature of the bundle's program sealed; throws a CodeSigningError when the signature
/// seals no information property list or the file differs from the one it sealed. What is answered is
/// what was checked, whatever happens to the file afterwards.
std::string readSealedInfoPlist(const VerifiedSignature& program, const std::filesystem::path& bundle);
/// The same for the bundle's `Contents/Info.plist` opened by the caller, as `infoPlist`.
std::string readSealedInfoPlist(const VerifiedSignature& program, int infoPlist);

} // namespace platform::codesign
