#pragma once

#include "platform/codesign/FileBytes.h"
#include "platform/codesign/SignatureTrailer.h"

#include <vector>

namespace platform::codesign {

/// The raw pieces of a signed file, read as the trailer lays them out but not yet checked.
struct SignatureParts {
    SignatureLayout layout;
    std::vector<unsigned char> codeDirectory;
    std::vector<unsigned char> signature;

    /// Throws notSigned without a trailer, malformedSignature when it does not fit the file.
    static SignatureParts read(const FileBytes& file);
    /// Only where the parts lie, as the trailer says; throws as `read`.
    static SignatureLayout readLayout(const FileBytes& file);
};

} // namespace platform::codesign
