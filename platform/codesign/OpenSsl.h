#pragma once

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace platform::codesign::openssl {

// Owning handles for the OpenSSL objects this layer uses.
struct BioFree { void operator()(BIO* p) const { BIO_free_all(p); } };
struct CmsFree { void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); } };
struct KeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
struct StoreFree { void operator()(X509_STORE* p) const { X509_STORE_free(p); } };
struct StoreContextFree { void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); } };
struct CertificateStackFree { void operator()(STACK_OF(X509)* p) const { sk_X509_pop_free(p, X509_free); } };
struct BorrowedCertificateStackFree { void operator()(STACK_OF(X509)* p) const { sk_X509_free(p); } };
struct DigestContextFree { void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); } };

using Bio = std::unique_ptr<BIO, BioFree>;
using Cms = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, X509Free>;
using Store = std::unique_ptr<X509_STORE, StoreFree>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, StoreContextFree>;
using CertificateStack = std::unique_ptr<STACK_OF(X509), CertificateStackFree>;
/// A stack whose certificates belong to another object (CMS_get0_signers).
using BorrowedCertificateStack = std::unique_ptr<STACK_OF(X509), BorrowedCertificateStackFree>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

/// The text of OpenSSL's most recent error (emptying its queue), or `fallback` when there is none.
std::string lastError(const std::string& fallback);

} // namespace platform::codesign::openssl
