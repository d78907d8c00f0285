#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform::codesign {

/// Where the parts of a signed file lie: program bytes, code directory, CMS signature, trailer.
struct SignatureLayout {
    std::uint64_t programLength = 0;
    std::uint64_t codeDirectoryLength = 0;
    std::uint64_t signatureLength = 0;
};

/// The fixed-size record at the very end of a signed file.
class SignatureTrailer {
public:
    static constexpr std::size_t size = 32;
    static constexpr std::uint64_t maximumPartLength = 1024 * 1024;
    using Bytes = std::array<unsigned char, size>;

    /// The trailer for a code directory and a signature of the given lengths.
    static Bytes encode(std::uint64_t codeDirectoryLength, std::uint64_t signatureLength);

    /// Whether the last bytes of a file end with the trailer's magic string.
    static bool hasMagic(std::span<const unsigned char> fileTail);

    /// The layout of a file of `fileSize` bytes ending in `trailer`; throws notSigned without the
    /// magic string and malformedSignature when the lengths do not fit the file.
    static SignatureLayout parse(std::span<const unsigned char, size> trailer, std::uint64_t fileSize);
};

} // namespace platform::codesign
