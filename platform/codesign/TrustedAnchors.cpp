/*
 * Locates and loads the trusted anchor certificates. path resolves the file under the platform
 * root at each call. load adds each PEM certificate of that file to a fresh X509 store, and throws
 * anchorsUnavailable when the file cannot be opened or yields no certificate.
 */
#include "platform/codesign/TrustedAnchors.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/foundation/PlatformRoot.h"

#include <openssl/pem.h>

namespace platform::codesign {

std::filesystem::path TrustedAnchors::path()
{
    return platform::underPlatformRoot("/Library/Security/QVTrustedAnchors.pem");
}

openssl::Store TrustedAnchors::load()
{
    auto file = path();
    openssl::Bio bio(BIO_new_file(file.c_str(), "r"));
    if (!bio)
        throw CodeSigningError(CodeSigningFailure::anchorsUnavailable,
                               openssl::lastError("cannot read the trusted anchors " + file.string()));
    openssl::Store store(X509_STORE_new());
    int count = 0;
    // Stops at the first entry that cannot be read as a certificate; only the entries before it
    // are added and counted.
    while (openssl::Certificate certificate{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
        X509_STORE_add_cert(store.get(), certificate.get());
        ++count;
    }
    openssl::lastError({});
    if (count == 0)
        throw CodeSigningError(CodeSigningFailure::anchorsUnavailable, "no certificate in the trusted anchors " + file.string());
    return store;
}

} // namespace platform::codesign
