/*
 * Reads the raw pieces of a signed file at the offsets its trailer gives. readLayout reads only
 * the last SignatureTrailer::size bytes and leaves the checks to SignatureTrailer::parse; read
 * then fetches the code directory and the signature, which lie directly after the program bytes.
 */
#include "platform/codesign/SignatureParts.h"

#include "platform/codesign/CodeSigningError.h"

namespace platform::codesign {

SignatureLayout SignatureParts::readLayout(const FileBytes& file)
{
    std::uint64_t size = file.size();
    // Checked before the tail is read, so the read never starts before offset zero.
    if (size < SignatureTrailer::size)
        throw CodeSigningError(CodeSigningFailure::notSigned, "code object is not signed at all");
    auto trailerBytes = file.read(size - SignatureTrailer::size, SignatureTrailer::size);
    std::span<const unsigned char, SignatureTrailer::size> trailer(trailerBytes.data(), SignatureTrailer::size);
    return SignatureTrailer::parse(trailer, size);
}

SignatureParts SignatureParts::read(const FileBytes& file)
{
    SignatureParts parts;
    parts.layout = readLayout(file);
    parts.codeDirectory = file.read(parts.layout.programLength, parts.layout.codeDirectoryLength);
    parts.signature = file.read(parts.layout.programLength + parts.layout.codeDirectoryLength, parts.layout.signatureLength);
    return parts;
}

} // namespace platform::codesign
