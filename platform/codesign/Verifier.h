#pragma once

#include "platform/codesign/VerifiedSignature.h"

#include <filesystem>

namespace platform::codesign {

struct WrittenProgramHash;

/// Checks the signature appended to an executable, without any cache.
class Verifier {
public:
    /// The verified signature of the open file, or a CodeSigningError naming the first failed check:
    /// trailer, CMS signature, chain to a trusted anchor, critical extensions, code-signing usage,
    /// code directory, program hash.
    static VerifiedSignature verify(int fileDescriptor);
    static VerifiedSignature verify(const std::filesystem::path& file);
    /// The same, taking the program hash its writer took while the file is still as written and the
    /// hash covers the program bytes its trailer names; otherwise the file is hashed as above.
    static VerifiedSignature verify(int fileDescriptor, const WrittenProgramHash& written);

    /// The OIDs of the marker extensions requirements evaluate; the only unknown ones allowed to be critical.
    static bool isEvaluatedMarker(const std::string& oid);
};

} // namespace platform::codesign
