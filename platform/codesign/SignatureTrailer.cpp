/*
 * Encodes and decodes the 32-byte trailer that ends a signed file: two 64-bit little-endian
 * lengths, code directory first and then signature, followed by a 16-byte magic string. encode
 * builds a trailer; hasMagic tells a signed file from an unsigned one; parse turns the lengths
 * into a layout whose three parts plus the trailer add up to the file size.
 */
#include "platform/codesign/SignatureTrailer.h"

#include "platform/codesign/CodeSigningError.h"

#include <algorithm>
#include <string_view>

namespace platform::codesign {

namespace {

constexpr std::string_view magic = "~QV code signed~";
static_assert(magic.size() == 16);

void putLittleEndian(unsigned char* out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads from the highest byte down, so `in[0]` ends as the least significant byte, mirroring
// putLittleEndian.
std::uint64_t getLittleEndian(const unsigned char* in)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}

} // namespace

SignatureTrailer::Bytes SignatureTrailer::encode(std::uint64_t codeDirectoryLength, std::uint64_t signatureLength)
{
    Bytes bytes{};
    putLittleEndian(bytes.data(), codeDirectoryLength);
    putLittleEndian(bytes.data() + 8, signatureLength);
    std::copy(magic.begin(), magic.end(), bytes.begin() + 16);
    return bytes;
}

bool SignatureTrailer::hasMagic(std::span<const unsigned char> fileTail)
{
    if (fileTail.size() < magic.size())
        return false;
    return std::equal(magic.begin(), magic.end(), fileTail.end() - static_cast<std::ptrdiff_t>(magic.size()));
}

SignatureLayout SignatureTrailer::parse(std::span<const unsigned char, size> trailer, std::uint64_t fileSize)
{
    if (fileSize < size || !hasMagic(trailer))
        throw CodeSigningError(CodeSigningFailure::notSigned, "code object is not signed at all");
    SignatureLayout layout;
    layout.codeDirectoryLength = getLittleEndian(trailer.data());
    layout.signatureLength = getLittleEndian(trailer.data() + 8);
    // Each length is bounded first, so the sum below cannot overflow.
    if (layout.codeDirectoryLength == 0 || layout.signatureLength == 0
        || layout.codeDirectoryLength > maximumPartLength || layout.signatureLength > maximumPartLength
        || layout.codeDirectoryLength + layout.signatureLength > fileSize - size)
        throw CodeSigningError(CodeSigningFailure::malformedSignature, "signature trailer lengths do not fit the file");
    // Example: a 1000-byte file with lengths 100 and 200 gives 1000 - 32 - 100 - 200 = 668 program
    // bytes; the check above keeps this from going below zero.
    layout.programLength = fileSize - size - layout.codeDirectoryLength - layout.signatureLength;
    return layout;
}

} // namespace platform::codesign
