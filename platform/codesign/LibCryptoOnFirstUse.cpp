// The OpenSSL functions the windowed application calls, defined here so that it loads libcrypto when it
// first calls one of them rather than at its start: libcrypto costs a start milliseconds, and the
// application shows its window long before it checks any signature or encodes any text. Each function
// forwards to libcrypto's own, all of which the first call finds. A program links this in place of
// libcrypto when it sets the target property QV_LIBCRYPTO_ON_FIRST_USE (CMakeLists.txt); its link then
// fails on an OpenSSL function missing below, which gets its line then.

#include "platform/foundation/SharedLibrary.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/opensslv.h>
#include <openssl/pem.h>
#include <openssl/stack.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <string>

// Each function: its result, name, parameters and the arguments it passes on.
#define QV_LIBCRYPTO_FUNCTIONS(F) \
    F(int, ASN1_STRING_to_UTF8, (unsigned char** out, const ASN1_STRING* in), (out, in)) \
    F(long, BIO_ctrl, (BIO* bio, int command, long number, void* argument), (bio, command, number, argument)) \
    F(void, BIO_free_all, (BIO* bio), (bio)) \
    F(BIO*, BIO_new, (const BIO_METHOD* type), (type)) \
    F(BIO*, BIO_new_file, (const char* name, const char* mode), (name, mode)) \
    F(BIO*, BIO_new_mem_buf, (const void* bytes, int length), (bytes, length)) \
    F(const BIO_METHOD*, BIO_s_mem, (), ()) \
    F(void, CMS_ContentInfo_free, (CMS_ContentInfo* cms), (cms)) \
    F(STACK_OF(CMS_SignerInfo)*, CMS_get0_SignerInfos, (CMS_ContentInfo* cms), (cms)) \
    F(STACK_OF(X509)*, CMS_get0_signers, (CMS_ContentInfo* cms), (cms)) \
    F(const ASN1_OBJECT*, CMS_get0_type, (const CMS_ContentInfo* cms), (cms)) \
    F(STACK_OF(X509)*, CMS_get1_certs, (CMS_ContentInfo* cms), (cms)) \
    F(int, CMS_is_detached, (CMS_ContentInfo* cms), (cms)) \
    F(int, CMS_verify, \
      (CMS_ContentInfo* cms, STACK_OF(X509)* certificates, X509_STORE* store, BIO* content, BIO* out, unsigned int flags), \
      (cms, certificates, store, content, out, flags)) \
    F(void, CRYPTO_free, (void* pointer, const char* file, int line), (pointer, file, line)) \
    F(int, CRYPTO_memcmp, (const void* a, const void* b, size_t length), (a, b, length)) \
    F(void, ERR_clear_error, (), ()) \
    F(void, ERR_error_string_n, (unsigned long error, char* buffer, size_t length), (error, buffer, length)) \
    F(unsigned long, ERR_peek_last_error, (), ()) \
    F(int, EVP_Digest, \
      (const void* bytes, size_t count, unsigned char* digest, unsigned int* size, const EVP_MD* type, ENGINE* engine), \
      (bytes, count, digest, size, type, engine)) \
    F(int, EVP_DigestFinal_ex, (EVP_MD_CTX* context, unsigned char* digest, unsigned int* size), (context, digest, size)) \
    F(int, EVP_DigestInit_ex, (EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine), (context, type, engine)) \
    F(int, EVP_DigestUpdate, (EVP_MD_CTX* context, const void* bytes, size_t count), (context, bytes, count)) \
    F(int, EVP_EncodeBlock, (unsigned char* to, const unsigned char* from, int length), (to, from, length)) \
    F(void, EVP_MD_CTX_free, (EVP_MD_CTX* context), (context)) \
    F(EVP_MD_CTX*, EVP_MD_CTX_new, (), ()) \
    F(const EVP_MD*, EVP_sha256, (), ()) \
    F(const char*, OBJ_nid2sn, (int nid), (nid)) \
    F(int, OBJ_obj2nid, (const ASN1_OBJECT* object), (object)) \
    F(int, OBJ_obj2txt, (char* buffer, int length, const ASN1_OBJECT* object, int noName), \
      (buffer, length, object, noName)) \
    F(void, OPENSSL_sk_free, (OPENSSL_STACK* stack), (stack)) \
    F(int, OPENSSL_sk_num, (const OPENSSL_STACK* stack), (stack)) \
    F(void, OPENSSL_sk_pop_free, (OPENSSL_STACK* stack, void (*free)(void*)), (stack, free)) \
    F(void*, OPENSSL_sk_value, (const OPENSSL_STACK* stack, int index), (stack, index)) \
    F(X509*, PEM_read_bio_X509, (BIO* bio, X509** certificate, pem_password_cb* callback, void* data), \
      (bio, certificate, callback, data)) \
    F(int, X509_EXTENSION_get_critical, (const X509_EXTENSION* extension), (extension)) \
    F(ASN1_OBJECT*, X509_EXTENSION_get_object, (X509_EXTENSION* extension), (extension)) \
    F(ASN1_STRING*, X509_NAME_ENTRY_get_data, (const X509_NAME_ENTRY* entry), (entry)) \
    F(ASN1_OBJECT*, X509_NAME_ENTRY_get_object, (const X509_NAME_ENTRY* entry), (entry)) \
    F(int, X509_NAME_entry_count, (const X509_NAME* name), (name)) \
    F(X509_NAME_ENTRY*, X509_NAME_get_entry, (const X509_NAME* name, int index), (name, index)) \
    F(int, X509_NAME_print_ex, (BIO* out, const X509_NAME* name, int indent, unsigned long flags), \
      (out, name, indent, flags)) \
    F(void, X509_STORE_CTX_free, (X509_STORE_CTX* context), (context)) \
    F(X509_VERIFY_PARAM*, X509_STORE_CTX_get0_param, (const X509_STORE_CTX* context), (context)) \
    F(STACK_OF(X509)*, X509_STORE_CTX_get1_chain, (const X509_STORE_CTX* context), (context)) \
    F(int, X509_STORE_CTX_get_error, (const X509_STORE_CTX* context), (context)) \
    F(int, X509_STORE_CTX_init, \
      (X509_STORE_CTX* context, X509_STORE* store, X509* target, STACK_OF(X509)* untrusted), \
      (context, store, target, untrusted)) \
    F(X509_STORE_CTX*, X509_STORE_CTX_new, (), ()) \
    F(int, X509_STORE_CTX_set_purpose, (X509_STORE_CTX* context, int purpose), (context, purpose)) \
    F(int, X509_STORE_add_cert, (X509_STORE* store, X509* certificate), (store, certificate)) \
    F(void, X509_STORE_free, (X509_STORE* store), (store)) \
    F(X509_STORE*, X509_STORE_new, (), ()) \
    F(int, X509_VERIFY_PARAM_set_flags, (X509_VERIFY_PARAM* parameters, unsigned long flags), (parameters, flags)) \
    F(void, X509_free, (X509* certificate), (certificate)) \
    F(X509_EXTENSION*, X509_get_ext, (const X509* certificate, int index), (certificate, index)) \
    F(int, X509_get_ext_count, (const X509* certificate), (certificate)) \
    F(uint32_t, X509_get_extended_key_usage, (X509* certificate), (certificate)) \
    F(uint32_t, X509_get_extension_flags, (X509* certificate), (certificate)) \
    F(X509_NAME*, X509_get_subject_name, (const X509* certificate), (certificate)) \
    F(int, X509_supported_extension, (X509_EXTENSION* extension), (extension)) \
    F(int, X509_verify_cert, (X509_STORE_CTX* context), (context)) \
    F(const char*, X509_verify_cert_error_string, (long error), (error)) \
    F(CMS_ContentInfo*, d2i_CMS_ContentInfo, (CMS_ContentInfo** cms, const unsigned char** in, long length), \
      (cms, in, length))

namespace {

// Holds one function pointer per row of QV_LIBCRYPTO_FUNCTIONS, named like the function itself.
// Only the name column is used here; the result and parameter columns serve the forwarders below.
// Every member starts null and is filled by load, so a row added to the table gains a member, a
// lookup and a forwarder from the same single line.
struct Functions {
// decltype(&::name) takes the type from the declaration in the OpenSSL headers rather than from
// the table. Each pointer therefore has exactly the signature the headers give, whatever the
// table's result and parameter columns say.
#define QV_MEMBER(result, name, parameters, arguments) decltype(&::name) name;
    // Expands to one member declaration per table row.
    QV_LIBCRYPTO_FUNCTIONS(QV_MEMBER)
#undef QV_MEMBER
};

// Opens the shared libcrypto and looks up every function in the table by name. It runs only once,
// inside libcrypto(), and the result is copied out while the library object is still in scope.
Functions load()
{
    // The libcrypto whose headers this is built against.
    const platform::SharedLibrary library("libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR));
    // Value-initialisation starts every pointer at null before any lookup fills it.
    Functions loaded{};
// #name turns each table name into the symbol string, so the symbol looked up and the member it is
// stored in cannot drift apart.
#define QV_RESOLVE(result, name, parameters, arguments) library.resolve(loaded.name, #name);
    QV_LIBCRYPTO_FUNCTIONS(QV_RESOLVE)
#undef QV_RESOLVE
    return loaded;
}

// Loaded by the first call, from any thread; a library that cannot be loaded throws std::runtime_error.
const Functions& libcrypto()
{
    // A function-local static is initialised once, and concurrent first callers wait for that one
    // initialisation. If load throws, the initialisation is not complete, so the next call tries
    // load again.
    static const Functions loaded = load();
    return loaded;
}

} // namespace

extern "C" {
// Defines each function with C linkage under its OpenSSL name and the table's parameters, so the
// program's calls bind here instead of to libcrypto. The body calls through the struct member, not
// the global name, so a forwarder never calls itself. The table's parameter list must match the
// header's declaration, since two C-linkage declarations of one name with different types do not
// compile.
#define QV_FORWARD(result, name, parameters, arguments) \
    result name parameters { return libcrypto().name arguments; }
// Expands to one forwarding definition per table row.
QV_LIBCRYPTO_FUNCTIONS(QV_FORWARD)
#undef QV_FORWARD
}
