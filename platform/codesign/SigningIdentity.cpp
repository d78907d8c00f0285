/*
 * Loads a signing identity from a PEM private-key file and a PEM certificate-chain file. It
 * requires the first certificate of the chain to match the key. The team identifier comes from
 * that leaf certificate's subject.
 */
#include "platform/codesign/SigningIdentity.h"

#include "platform/codesign/CertificateInfo.h"
#include "platform/codesign/CodeSigningError.h"

#include <openssl/pem.h>

namespace platform::codesign {

namespace {
openssl::Bio openForReading(const std::filesystem::path& file)
{
    openssl::Bio bio(BIO_new_file(file.c_str(), "r"));
    if (!bio)
        throw CodeSigningError(CodeSigningFailure::signingFailed, openssl::lastError("cannot read " + file.string()));
    return bio;
}
} // namespace

SigningIdentity SigningIdentity::load(const std::filesystem::path& keyFile, const std::filesystem::path& chainFile)
{
    openssl::Bio keyBio = openForReading(keyFile);
    openssl::Key key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!key)
        throw CodeSigningError(CodeSigningFailure::signingFailed, openssl::lastError("no private key in " + keyFile.string()));
    openssl::Bio chainBio = openForReading(chainFile);
    openssl::CertificateStack chain(sk_X509_new_null());
    // Reads certificates until one cannot be read, so both the end of the file and a malformed
    // entry stop the loop; the certificates read before that point are kept.
    while (X509* certificate = PEM_read_bio_X509(chainBio.get(), nullptr, nullptr, nullptr))
        sk_X509_push(chain.get(), certificate);
    openssl::lastError({});
    if (sk_X509_num(chain.get()) == 0)
        throw CodeSigningError(CodeSigningFailure::signingFailed, "no certificate in " + chainFile.string());
    // Index 0 is the leaf: leaf() answers it and the signer leaves it out of the extra
    // certificates, so the key must belong to that certificate.
    if (X509_check_private_key(sk_X509_value(chain.get(), 0), key.get()) != 1)
        throw CodeSigningError(CodeSigningFailure::signingFailed,
                               openssl::lastError("the key in " + keyFile.string() + " does not belong to the first certificate of " + chainFile.string()));
    return SigningIdentity(std::move(key), std::move(chain));
}

std::string SigningIdentity::teamIdentifier() const
{
    auto units = CertificateInfo::from(leaf()).subjectValues("OU");
    // Only the first OU value is taken when the subject holds several.
    return units.empty() ? std::string() : units.front();
}

} // namespace platform::codesign
