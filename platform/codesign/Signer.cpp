/*
 * Signs an executable by building a code directory over its program bytes and signing that
 * directory with a detached CMS signature. It writes program, directory, signature and trailer to
 * a temporary file beside the original, then replaces the original by rename. For a file that
 * already ends in a well-formed signature, only the bytes before that signature are the program,
 * so re-signing replaces the old signature instead of nesting it. The temporary file is unlinked
 * on any throw after it is created.
 */
#include "platform/codesign/Signer.h"

#include "platform/codesign/CodeDirectory.h"
#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/FileBytes.h"
#include "platform/codesign/SignatureTrailer.h"
#include "platform/codesign/ReadableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::codesign {

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw CodeSigningError(CodeSigningFailure::signingFailed, what);
}

/// The length of the program bytes: the whole file, or what precedes a well-formed old signature.
std::uint64_t programLength(const FileBytes& file)
{
    std::uint64_t size = file.size();
    if (size < SignatureTrailer::size)
        return size;
    auto trailer = file.read(size - SignatureTrailer::size, SignatureTrailer::size);
    if (!SignatureTrailer::hasMagic(trailer))
        return size;
    std::span<const unsigned char, SignatureTrailer::size> fixed(trailer.data(), SignatureTrailer::size);
    // A trailer with the magic string but lengths that do not fit the file makes parse throw
    // malformedSignature, so such a file is not signed.
    return SignatureTrailer::parse(fixed, size).programLength;
}

std::vector<unsigned char> cmsSignature(const std::string& codeDirectory, const SigningIdentity& identity)
{
    openssl::Bio content(BIO_new_mem_buf(codeDirectory.data(), static_cast<int>(codeDirectory.size())));
    openssl::BorrowedCertificateStack extra(sk_X509_new_null());
    // Starts at 1 to skip the leaf, which CMS_sign takes separately; the rest of the chain goes
    // into the signature as extra certificates.
    for (int i = 1; i < sk_X509_num(identity.chain()); ++i)
        sk_X509_push(extra.get(), sk_X509_value(identity.chain(), i));
    openssl::Cms cms(CMS_sign(identity.leaf(), identity.key(), extra.get(), content.get(),
                              CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP));
    if (!cms)
        fail(openssl::lastError("cannot make the CMS signature"));
    // With a null output, the encoder answers only the length; the second call fills a buffer of
    // exactly that length.
    int length = i2d_CMS_ContentInfo(cms.get(), nullptr);
    if (length <= 0)
        fail(openssl::lastError("cannot encode the CMS signature"));
    std::vector<unsigned char> der(static_cast<std::size_t>(length));
    unsigned char* cursor = der.data();
    i2d_CMS_ContentInfo(cms.get(), &cursor);
    return der;
}

void writeAll(int descriptor, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        ssize_t written = ::write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(std::string("cannot write the signed file: ") + std::strerror(errno));
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void copyProgram(int from, int to, std::uint64_t length)
{
    std::vector<unsigned char> buffer(1 << 20);
    for (std::uint64_t offset = 0; offset < length;) {
        std::size_t chunk = std::min<std::uint64_t>(buffer.size(), length - offset);
        ssize_t count = ::pread(from, buffer.data(), chunk, static_cast<off_t>(offset));
        // A count of zero means the file ended before `length` bytes; that is a failure, not a
        // shorter program.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            fail("cannot read the program to sign");
        writeAll(to, buffer.data(), static_cast<std::size_t>(count));
        offset += static_cast<std::uint64_t>(count);
    }
}

/// Removes a half-written file unless it was renamed into place.
struct TemporaryFileRemover {
    std::string path;
    ~TemporaryFileRemover()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

} // namespace

void Signer::sign(const std::filesystem::path& file, const SigningIdentity& identity, const SigningOptions& options)
{
    if (options.identifier.empty())
        fail("a signature needs an identifier");
    posix::UniqueFd source = openReadable(file);
    FileBytes bytes(source.get());
    struct stat status {};
    if (::fstat(source.get(), &status) != 0)
        fail(std::string("cannot inspect ") + file.string() + ": " + std::strerror(errno));

    CodeDirectory directory;
    directory.identifier = options.identifier;
    directory.teamIdentifier = identity.teamIdentifier();
    directory.flags = options.flags;
    directory.entitlements = options.entitlements;
    directory.programLength = programLength(bytes);
    directory.programHash = bytes.sha256(directory.programLength);
    if (!options.infoPlist.empty()) {
        const posix::UniqueFd infoPlist = openReadable(options.infoPlist);
        const FileBytes infoPlistBytes(infoPlist.get());
        directory.infoPlistHash = infoPlistBytes.sha256(infoPlistBytes.size());
    }
    std::string serialized = directory.serialize();
    auto signature = cmsSignature(serialized, identity);
    // Checked only after signing because the signature's size is not known before. The limit is
    // the one SignatureTrailer::parse enforces, so any file written here can be parsed again.
    if (serialized.size() > SignatureTrailer::maximumPartLength || signature.size() > SignatureTrailer::maximumPartLength)
        fail("the code directory or signature is too large");
    auto trailer = SignatureTrailer::encode(serialized.size(), signature.size());

    std::string temporaryName = file.string() + ".qvcodesign-XXXXXX";
    // mkstemp replaces the six X's in place and creates the file in the same directory as the
    // target, which the rename below relies on.
    int descriptor = ::mkstemp(temporaryName.data());
    if (descriptor < 0)
        fail("cannot create a file beside " + file.string() + ": " + std::strerror(errno));
    posix::UniqueFd target(descriptor);
    TemporaryFileRemover remover{temporaryName};
    copyProgram(source.get(), target.get(), directory.programLength);
    writeAll(target.get(), serialized.data(), serialized.size());
    writeAll(target.get(), signature.data(), signature.size());
    writeAll(target.get(), trailer.data(), trailer.size());
    // Copies the original's permission bits, and syncs the data before the rename so the new
    // file's contents are on disk when it takes the old one's place.
    if (::fchmod(target.get(), status.st_mode & 07777) != 0 || ::fsync(target.get()) != 0)
        fail(std::string("cannot finish the signed file: ") + std::strerror(errno));
    if (::rename(temporaryName.c_str(), file.c_str()) != 0)
        fail("cannot replace " + file.string() + ": " + std::strerror(errno));
    // Cleared only once the rename has succeeded; every earlier throw leaves the path set, so the
    // destructor unlinks the half-written file.
    remover.path.clear();
}

} // namespace platform::codesign
