#pragma once

#include "platform/codesign/OpenSsl.h"

#include <filesystem>
#include <string>

namespace platform::codesign {

/// A private key with its certificate chain (leaf first), as read from two PEM files.
class SigningIdentity {
public:
    /// Reads the key and the chain; throws signingFailed when either is unreadable, the chain is
    /// empty or the key does not belong to the leaf.
    static SigningIdentity load(const std::filesystem::path& keyFile, const std::filesystem::path& chainFile);

    EVP_PKEY* key() const { return key_.get(); }
    X509* leaf() const { return sk_X509_value(chain_.get(), 0); }
    /// The certificates after the leaf, carried in every signature.
    STACK_OF(X509)* chain() const { return chain_.get(); }
    /// The first organisational unit of the leaf's subject; empty without one.
    std::string teamIdentifier() const;

private:
    SigningIdentity(openssl::Key key, openssl::CertificateStack chain) : key_(std::move(key)), chain_(std::move(chain)) {}

    openssl::Key key_;
    openssl::CertificateStack chain_;
};

} // namespace platform::codesign
