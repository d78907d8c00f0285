/*
 * Finds the bundle around an executable from its path alone, and reads that bundle's Info.plist.
 * The bytes are accepted only when their SHA-256 equals the hash that the program's verified code
 * directory sealed. Both readers first call sealedInfoPlistHash, and the path form then opens the
 * file and passes its descriptor to the descriptor form. The returned string is built from the
 * very buffer that was hashed.
 */
#include "platform/codesign/SealedInfoPlist.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/Digest.h"
#include "platform/codesign/FileBytes.h"
#include "platform/codesign/ReadableFile.h"

namespace platform::codesign {

namespace {

// An information property list is a few kilobytes; anything near this is not one.
constexpr std::uint64_t largestInfoPlist = 1 << 20;

// Answers a reference into `program` itself, so it stays valid only as long as `program` does.
const std::vector<unsigned char>& sealedInfoPlistHash(const VerifiedSignature& program)
{
    const auto& sealed = program.codeDirectory.infoPlistHash;
    if (!sealed)
        throw CodeSigningError(CodeSigningFailure::infoPlistNotSealed,
                               "the signature of \"" + program.codeDirectory.identifier + "\" seals no Info.plist");
    return *sealed;
}

} // namespace

std::optional<std::filesystem::path> enclosingBundle(const std::filesystem::path& executable)
{
    const auto macOS = executable.parent_path();
    const auto contents = macOS.parent_path();
    // For `/A/X.app/Contents/MacOS/x` the parents are MacOS and then Contents, and Contents'
    // parent has the `.app` extension, so `/A/X.app` is answered; any other shape answers nothing.
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" || contents.parent_path().extension() != ".app")
        return std::nullopt;
    return contents.parent_path();
}

std::string readSealedInfoPlist(const VerifiedSignature& program, const std::filesystem::path& bundle)
{
    // A signature that seals none says so before any file is looked for.
    sealedInfoPlistHash(program);
    const posix::UniqueFd file = openReadable(bundle / "Contents/Info.plist");
    return readSealedInfoPlist(program, file.get());
}

std::string readSealedInfoPlist(const VerifiedSignature& program, int infoPlist)
{
    const auto& sealed = sealedInfoPlistHash(program);
    const FileBytes reader(infoPlist);
    const std::uint64_t size = reader.size();
    // The size is checked before any byte is read, and an oversized file is reported as not
    // sealed.
    if (size > largestInfoPlist)
        throw CodeSigningError(CodeSigningFailure::infoPlistNotSealed, "the bundle's Info.plist is too large");
    const auto bytes = reader.read(0, size);
    if (sha256(bytes) != sealed)
        throw CodeSigningError(CodeSigningFailure::infoPlistNotSealed,
                               "the bundle's Info.plist is not the one the signature of \"" + program.codeDirectory.identifier + "\" sealed");
    return std::string(bytes.begin(), bytes.end());
}

} // namespace platform::codesign
