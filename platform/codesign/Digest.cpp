/*
 * Computes the SHA-256 of an in-memory byte range in one OpenSSL call, reporting failure as
 * unreadableFile with OpenSSL's error text.
 */
#include "platform/codesign/Digest.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/OpenSsl.h"

#include <openssl/evp.h>

namespace platform::codesign {

std::vector<unsigned char> sha256(std::span<const unsigned char> bytes)
{
    std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw CodeSigningError(CodeSigningFailure::unreadableFile, openssl::lastError("cannot compute SHA-256"));
    // The buffer is sized for any digest, so it is trimmed to the length OpenSSL wrote, which is
    // 32 bytes for SHA-256.
    digest.resize(length);
    return digest;
}

} // namespace platform::codesign
