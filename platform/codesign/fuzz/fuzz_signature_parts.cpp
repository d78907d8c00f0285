// Feeds arbitrary bytes to the trailer and code-directory parsers, the parts read before any
// cryptographic check: the input is a whole file, and also a code directory on its own.
#include "platform/codesign/CodeDirectory.h"
#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/SignatureTrailer.h"

#include <cstddef>
#include <cstdint>

using namespace platform::codesign;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const unsigned char> file(data, size);
    try {
        CodeDirectory::parse(file);
    } catch (const CodeSigningError&) {
    }
    if (size < SignatureTrailer::size)
        return 0;
    try {
        std::span<const unsigned char, SignatureTrailer::size> trailer(data + size - SignatureTrailer::size, SignatureTrailer::size);
        SignatureLayout layout = SignatureTrailer::parse(trailer, size);
        auto directory = CodeDirectory::parse(file.subspan(layout.programLength, layout.codeDirectoryLength));
        directory.serialize();
        directory.flagsDescription();
    } catch (const CodeSigningError&) {
    }
    return 0;
}
