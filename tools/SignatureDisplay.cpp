/*
 * Prints what a file's code signature claims (identifier, team, flags, hash, carried certificate
 * subjects, entitlements), then verifies it. Every field is printed before verification, so a
 * tampered file still shows its claims before the report marks it invalid.
 */
#include "tools/SignatureDisplay.h"

#include "platform/codesign/CertificateInfo.h"
#include "platform/codesign/CodeDirectory.h"
#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/FileBytes.h"
#include "platform/codesign/Hex.h"
#include "platform/codesign/OpenSsl.h"
#include "platform/codesign/SignatureParts.h"
#include "platform/codesign/UniqueFd.h"
#include "platform/codesign/Verifier.h"
#include "tools/EntitlementsFile.h"

namespace tools {

namespace cs = platform::codesign;

namespace {

void printCarriedCertificates(const std::vector<unsigned char>& signature, std::ostream& out)
{
    const unsigned char* cursor = signature.data();
    // If the CMS data does not parse, the error goes to lastError and a placeholder line stands in
    // for the certificates, so the report goes on.
    cs::openssl::Cms cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(signature.size())));
    if (!cms) {
        cs::openssl::lastError({});
        out << "Authority=(unreadable CMS signature)\n";
        return;
    }
    // With no certificates this stack is null; sk_X509_num then gives -1 and the loop prints
    // nothing.
    cs::openssl::CertificateStack certificates(CMS_get1_certs(cms.get()));
    for (int i = 0; i < sk_X509_num(certificates.get()); ++i)
        out << "Authority=" << cs::CertificateInfo::from(sk_X509_value(certificates.get(), i)).subject << "\n";
}

} // namespace

bool displaySignature(const std::filesystem::path& file, std::ostream& out)
{
    out << "Executable=" << file.string() << "\n";
    cs::UniqueFd descriptor = cs::UniqueFd::open(file);
    try {
        cs::SignatureParts parts = cs::SignatureParts::read(cs::FileBytes(descriptor.get()));
        cs::CodeDirectory directory = cs::CodeDirectory::parse(parts.codeDirectory);
        out << "Identifier=" << directory.identifier << "\n"
            << "TeamIdentifier=" << (directory.teamIdentifier.empty() ? "not set" : directory.teamIdentifier) << "\n"
            << "Flags=" << directory.flagsDescription() << "\n"
            << "Hash type=" << directory.hashType << " length=" << directory.programLength << "\n"
            << "ProgramHash=" << cs::hex::encode(directory.programHash) << "\n";
        printCarriedCertificates(parts.signature, out);
        // Empty entitlements print "none" on the same line; otherwise the XML starts on the next
        // line.
        out << "Entitlements=" << (directory.entitlements.empty() ? "none\n" : "\n" + EntitlementsFile::toXml(directory.entitlements));
        cs::Verifier::verify(descriptor.get());
        out << "Signature=valid\n";
        return true;
    } catch (const cs::CodeSigningError& error) {
        out << "Signature=invalid: " << error.message() << "\n";
        return false;
    }
}

} // namespace tools
