/*
 * Checks an executable's appended signature in a fixed order and throws a CodeSigningError naming
 * the first failed step. SignatureParts reads the trailer, the signature and the code directory
 * bytes. verifiedCms checks the detached CMS signature over those bytes, and verifiedChain builds
 * the chain to the anchors file, applying this code's own rules for critical extensions and
 * code-signing usage. verifyFile then parses the code directory and compares its program length,
 * team and program hash with the file. The WrittenProgramHash overloads can skip re-reading the
 * program bytes.
 */
#include "platform/codesign/Verifier.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/FileBytes.h"
#include "platform/codesign/OpenSsl.h"
#include "platform/codesign/ProgramHasher.h"
#include "platform/codesign/SignatureParts.h"
#include "platform/codesign/TrustedAnchors.h"
#include "platform/codesign/ReadableFile.h"

#include <openssl/crypto.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace platform::codesign {

namespace {

openssl::Cms verifiedCms(const SignatureParts& parts)
{
    // d2i_CMS_ContentInfo advances the cursor past what it decoded, so a cursor short of the end
    // means trailing bytes after the CMS structure, and those are refused.
    const unsigned char* cursor = parts.signature.data();
    openssl::Cms cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(parts.signature.size())));
    if (!cms || cursor != parts.signature.data() + parts.signature.size())
        throw CodeSigningError(CodeSigningFailure::malformedSignature, openssl::lastError("signature is not a CMS structure"));
    // Exactly one signer is required because verifiedChain takes the signer at index 0 as the leaf
    // without looking for others.
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || CMS_is_detached(cms.get()) != 1
        || sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1)
        throw CodeSigningError(CodeSigningFailure::malformedSignature, "signature is not detached signed data with one signer");
    // The code directory bytes are the detached content the signature covers; CMS_BINARY keeps
    // them from any line-ending translation.
    openssl::Bio content(BIO_new_mem_buf(parts.codeDirectory.data(), static_cast<int>(parts.codeDirectory.size())));
    // The chain is checked below against the anchors file, with our own rules for extensions.
    if (CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) != 1)
        throw CodeSigningError(CodeSigningFailure::invalidSignature, openssl::lastError("signature does not match the code directory"));
    // The verified CMS is returned because verifiedChain still needs its signer and its carried
    // certificates.
    return cms;
}

// Runs after the chain is built, covering every certificate from leaf to anchor, because OpenSSL
// was told to ignore critical extensions.
void checkCriticalExtensions(STACK_OF(X509)* chain)
{
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        X509* certificate = sk_X509_value(chain, i);
        for (int j = 0; j < X509_get_ext_count(certificate); ++j) {
            X509_EXTENSION* extension = X509_get_ext(certificate, j);
            // Non-critical extensions and critical ones OpenSSL implements pass; only the
            // remaining critical ones must be markers.
            if (X509_EXTENSION_get_critical(extension) == 0 || X509_supported_extension(extension) == 1)
                continue;
            char oid[128];
            // The last argument 1 asks for the dotted numeric form, which is the form
            // isEvaluatedMarker compares against.
            OBJ_obj2txt(oid, sizeof oid, X509_EXTENSION_get_object(extension), 1);
            if (!Verifier::isEvaluatedMarker(oid))
                throw CodeSigningError(CodeSigningFailure::unhandledCriticalExtension,
                                       std::string("certificate ") + std::to_string(i) + " has an unknown critical extension " + oid);
        }
    }
}

std::vector<CertificateInfo> verifiedChain(CMS_ContentInfo* cms)
{
    openssl::BorrowedCertificateStack signers(CMS_get0_signers(cms));
    // Index 0 is the sole signer that verifiedCms guaranteed.
    X509* leaf = sk_X509_value(signers.get(), 0);
    // Certificates carried in the signature are offered only as untrusted intermediates; trust
    // comes from the anchors store.
    openssl::CertificateStack carried(CMS_get1_certs(cms));
    openssl::Store anchors = TrustedAnchors::load();
    openssl::StoreContext context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), anchors.get(), leaf, carried.get()) != 1)
        throw CodeSigningError(CodeSigningFailure::untrustedChain, openssl::lastError("cannot evaluate the certificate chain"));
    // Any purpose is accepted here because code-signing usage is checked on the leaf alone,
    // further down.
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_ANY);
    // Without this flag, OpenSSL would refuse the marker extensions that requirements evaluate.
    // checkCriticalExtensions applies the narrower rule instead.
    X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(context.get()), X509_V_FLAG_IGNORE_CRITICAL);
    if (X509_verify_cert(context.get()) != 1) {
        int error = X509_STORE_CTX_get_error(context.get());
        openssl::lastError({});
        throw CodeSigningError(CodeSigningFailure::untrustedChain,
                               std::string("certificate chain is not trusted: ") + X509_verify_cert_error_string(error));
    }
    // The built chain runs from the leaf at 0 to the anchor, and VerifiedSignature::chain keeps
    // this order.
    openssl::CertificateStack chain(X509_STORE_CTX_get1_chain(context.get()));
    checkCriticalExtensions(chain.get());
    // The EXFLAG_XKUSAGE test is needed because X509_get_extended_key_usage reports every usage
    // when the extension is absent, so a leaf with no extended key usage would otherwise pass.
    if ((X509_get_extension_flags(leaf) & EXFLAG_XKUSAGE) == 0 || (X509_get_extended_key_usage(leaf) & XKU_CODE_SIGN) == 0)
        throw CodeSigningError(CodeSigningFailure::missingCodeSigningUsage, "signing certificate is not for code signing");
    std::vector<CertificateInfo> infos;
    for (int i = 0; i < sk_X509_num(chain.get()); ++i)
        infos.push_back(CertificateInfo::from(sk_X509_value(chain.get(), i)));
    // The team is the leaf's one OU: with two, a requirement could match one while the other is shown.
    if (infos.front().subjectValues("OU").size() > 1)
        throw CodeSigningError(CodeSigningFailure::untrustedChain, "signing certificate names more than one team (subject OU)");
    return infos;
}

// The writer's hash is used only when its length equals the trailer's program length and fstat
// shows the file still as written. A failed fstat, or any mismatch, falls back to hashing the
// file.
std::vector<unsigned char> programHash(const FileBytes& file, std::uint64_t programLength, const WrittenProgramHash* written)
{
    struct stat status {};
    if (written != nullptr && written->programLength == programLength && ::fstat(file.descriptor(), &status) == 0
        && written->holdsFor(status))
        return written->sha256;
    return file.sha256(programLength);
}

// The code directory is parsed only after its signature and chain have verified, so unsigned bytes
// never reach the parser.
VerifiedSignature verifyFile(int fileDescriptor, const WrittenProgramHash* written)
{
    FileBytes file(fileDescriptor);
    SignatureParts parts = SignatureParts::read(file);
    openssl::Cms cms = verifiedCms(parts);
    VerifiedSignature signature;
    signature.chain = verifiedChain(cms.get());
    signature.codeDirectory = CodeDirectory::parse(parts.codeDirectory);
    const CodeDirectory& directory = signature.codeDirectory;
    if (directory.programLength != parts.layout.programLength)
        throw CodeSigningError(CodeSigningFailure::modifiedProgram, "program length differs from the signed one");
    auto teams = signature.chain.front().subjectValues("OU");
    // A leaf without an OU requires an empty team identifier; more than one OU was already refused
    // in verifiedChain.
    if (directory.teamIdentifier != (teams.empty() ? std::string() : teams.front()))
        throw CodeSigningError(CodeSigningFailure::malformedSignature, "team identifier differs from the signing certificate's");
    auto hash = programHash(file, parts.layout.programLength, written);
    // The size comparison comes first so CRYPTO_memcmp never reads past the shorter hash; that
    // comparison takes the same time wherever the bytes differ.
    if (hash.size() != directory.programHash.size()
        || CRYPTO_memcmp(hash.data(), directory.programHash.data(), hash.size()) != 0)
        throw CodeSigningError(CodeSigningFailure::modifiedProgram, "program bytes differ from the signed hash");
    return signature;
}

} // namespace

bool Verifier::isEvaluatedMarker(const std::string& oid)
{
    // Matched as exact dotted strings, the form checkCriticalExtensions produces.
    static const std::array<std::string, 4> markers = {
        "1.2.840.113635.100.6.2.6", "1.2.840.113635.100.6.2.1",
        "1.2.840.113635.100.6.1.13", "1.2.840.113635.100.6.1.12"};
    return std::find(markers.begin(), markers.end(), oid) != markers.end();
}

VerifiedSignature Verifier::verify(int fileDescriptor)
{
    return verifyFile(fileDescriptor, nullptr);
}

VerifiedSignature Verifier::verify(int fileDescriptor, const WrittenProgramHash& written)
{
    return verifyFile(fileDescriptor, &written);
}

VerifiedSignature Verifier::verify(const std::filesystem::path& file)
{
    // The descriptor is closed when verify returns or throws.
    posix::UniqueFd descriptor = openReadable(file);
    return verify(descriptor.get());
}

} // namespace platform::codesign
