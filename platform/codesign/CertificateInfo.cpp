/*
 * Copies the parts of an X509 certificate that requirements check into plain strings. It keeps the
 * subject as one line, each subject entry as a short name and UTF-8 value in certificate order,
 * and the set of extension OIDs in dotted form.
 */
#include "platform/codesign/CertificateInfo.h"

#include "platform/codesign/OpenSsl.h"

#include <openssl/objects.h>

namespace platform::codesign {

namespace {

std::string objectText(const ASN1_OBJECT* object)
{
    char buffer[128];
    // The final 1 asks for the dotted numeric form; the returned length can exceed the buffer, so
    // the copy is capped at what fits before the terminator.
    int length = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    return length > 0 ? std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1))
                      : std::string();
}

std::string nameText(const X509_NAME* name)
{
    openssl::Bio bio(BIO_new(BIO_s_mem()));
    // RFC 2253 form without escaping non-ASCII bytes and without its usual reversal, so fields
    // print in the order the certificate stores them.
    X509_NAME_print_ex(bio.get(), name, 0, (XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB & ~XN_FLAG_DN_REV));
    char* data = nullptr;
    // The memory BIO's data has no terminator, so the string is built from the returned length.
    long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

} // namespace

CertificateInfo CertificateInfo::from(X509* certificate)
{
    CertificateInfo info;
    const X509_NAME* subject = X509_get_subject_name(certificate);
    info.subject = nameText(subject);
    for (int i = 0; i < X509_NAME_entry_count(subject); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(subject, i);
        const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(entry);
        int nid = OBJ_obj2nid(object);
        // An attribute that OpenSSL has no short name for is named by its dotted OID.
        std::string shortName = nid == NID_undef ? objectText(object) : OBJ_nid2sn(nid);
        unsigned char* utf8 = nullptr;
        int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        // An entry whose value cannot be converted to UTF-8 is skipped, so subjectFields can hold
        // fewer entries than the subject.
        if (length < 0)
            continue;
        info.subjectFields.emplace_back(shortName, std::string(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length)));
        // ASN1_STRING_to_UTF8 allocated the buffer, so it is freed once copied.
        OPENSSL_free(utf8);
    }
    for (int i = 0; i < X509_get_ext_count(certificate); ++i)
        info.extensionOids.insert(objectText(X509_EXTENSION_get_object(X509_get_ext(certificate, i))));
    return info;
}

std::vector<std::string> CertificateInfo::subjectValues(std::string_view shortName) const
{
    std::vector<std::string> values;
    // Repeated fields, such as two OU entries, give every value in order; a name that is absent
    // gives an empty vector.
    for (const auto& [name, value] : subjectFields)
        if (name == shortName)
            values.push_back(value);
    return values;
}

} // namespace platform::codesign
