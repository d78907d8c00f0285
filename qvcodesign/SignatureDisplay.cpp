/*
 * Prints a file's signature fields before it trusts them. displaySignature reads the signature
 * parts through an open descriptor, parses the code directory, and prints its fields, the chain of
 * carried certificates and the entitlements. Only then does it run the verifier on the same
 * descriptor. A failed verification throws after the fields are printed, so Signature=valid
 * appears only when both the verifier and the sealed Info.plist read return.
 */
#include "qvcodesign/SignatureDisplay.h"

#include "platform/codesign/CertificateInfo.h"
#include "platform/codesign/CodeDirectory.h"
#include "platform/codesign/FileBytes.h"
#include "platform/codesign/Hex.h"
#include "platform/codesign/OpenSsl.h"
#include "platform/codesign/SealedInfoPlist.h"
#include "platform/codesign/SignatureParts.h"
#include "platform/codesign/ReadableFile.h"
#include "platform/codesign/Verifier.h"
#include "qvcodesign/EntitlementsFile.h"

namespace qvcodesign {

namespace cs = platform::codesign;

namespace {

/// The carried certificates from the signer up, each followed by its issuer where it is carried too.
void printCarriedCertificates(const std::vector<unsigned char>& signature, std::ostream& out)
{
    const unsigned char* cursor = signature.data();
    // d2i advances cursor as it parses. A parse failure leaves cms empty, and
    // CMS_set1_signers_certs must match at least one signer to a carried certificate for the walk
    // below to have a start.
    cs::openssl::Cms cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(signature.size())));
    if (!cms || CMS_set1_signers_certs(cms.get(), nullptr, 0) < 1) {
        cs::openssl::lastError({});
        out << "Authority=(unreadable CMS signature)\n";
        return;
    }
    cs::openssl::CertificateStack certificates(CMS_get1_certs(cms.get()));
    cs::openssl::BorrowedCertificateStack signers(CMS_get0_signers(cms.get()));
    std::vector<X509*> remaining;
    for (int i = 0; i < sk_X509_num(certificates.get()); ++i)
        remaining.push_back(sk_X509_value(certificates.get(), i));
    // The walk starts at the first signer; with no signer, nothing is printed.
    X509* current = sk_X509_num(signers.get()) > 0 ? sk_X509_value(signers.get(), 0) : nullptr;
    while (current != nullptr) {
        out << "Authority=" << cs::CertificateInfo::from(current).subject << "\n";
        // Each printed certificate is removed from the pool, so the walk cannot return to it, even
        // for a self-signed root.
        std::erase(remaining, current);
        X509* issued = current;
        current = nullptr;
        // The next link is a remaining certificate that issued the current one; if several
        // qualify, the last in the list wins, and if none does, the walk ends. Leaf, root and
        // intermediate carried in that order still print as leaf, intermediate, root.
        for (X509* candidate : remaining)
            if (X509_check_issued(candidate, issued) == X509_V_OK)
                current = candidate;
    }
}

} // namespace

void displaySignature(const std::filesystem::path& file, std::ostream& out)
{
    out << "Executable=" << file.string() << "\n";
    platform::posix::UniqueFd descriptor = cs::openReadable(file);
    cs::SignatureParts parts = cs::SignatureParts::read(cs::FileBytes(descriptor.get()));
    cs::CodeDirectory directory = cs::CodeDirectory::parse(parts.codeDirectory);
    out << "Identifier=" << directory.identifier << "\n"
        << "TeamIdentifier=" << (directory.teamIdentifier.empty() ? "not set" : directory.teamIdentifier) << "\n"
        << "Flags=" << directory.flagsDescription() << "\n"
        << "Hash type=" << directory.hashType << " length=" << directory.programLength << "\n"
        << "ProgramHash=" << cs::hex::encode(directory.programHash) << "\n"
        << "Info.plist=" << (directory.infoPlistHash ? cs::hex::encode(*directory.infoPlistHash) : "not bound") << "\n";
    printCarriedCertificates(parts.signature, out);
    // Empty entitlements print "none" on the same line; otherwise the XML starts on the next line.
    out << "Entitlements=" << (directory.entitlements.empty() ? "none\n" : "\n" + EntitlementsFile::toXml(directory.entitlements));
    // Flushed before verifying, so the printed fields reach the stream even when verify throws.
    out.flush();
    const auto signature = cs::Verifier::verify(descriptor.get());
    // The sealed Info.plist is read only when the file sits inside a bundle.
    if (const auto bundle = cs::enclosingBundle(std::filesystem::absolute(file)))
        cs::readSealedInfoPlist(signature, *bundle);
    out << "Signature=valid\n";
}

} // namespace qvcodesign
