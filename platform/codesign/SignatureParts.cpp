#include "platform/codesign/SignatureParts.h"

#include "platform/codesign/CodeSigningError.h"

namespace platform::codesign {

SignatureParts SignatureParts::read(const FileBytes& file)
{
    std::uint64_t size = file.size();
    if (size < SignatureTrailer::size)
        throw CodeSigningError(CodeSigningFailure::notSigned, "code object is not signed at all");
    auto trailerBytes = file.read(size - SignatureTrailer::size, SignatureTrailer::size);
    std::span<const unsigned char, SignatureTrailer::size> trailer(trailerBytes.data(), SignatureTrailer::size);
    SignatureParts parts;
    parts.layout = SignatureTrailer::parse(trailer, size);
    parts.codeDirectory = file.read(parts.layout.programLength, parts.layout.codeDirectoryLength);
    parts.signature = file.read(parts.layout.programLength + parts.layout.codeDirectoryLength, parts.layout.signatureLength);
    return parts;
}

} // namespace platform::codesign
