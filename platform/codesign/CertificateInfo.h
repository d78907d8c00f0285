#pragma once

#include <openssl/x509.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::codesign {

/// What requirements look at in one certificate of a chain, copied out of OpenSSL.
struct CertificateInfo {
    std::string subject;
    std::vector<std::pair<std::string, std::string>> subjectFields;
    std::set<std::string> extensionOids;

    static CertificateInfo from(X509* certificate);

    /// The values of a subject field by its short name ("OU", "CN", ...), in certificate order.
    std::vector<std::string> subjectValues(std::string_view shortName) const;
    bool hasExtension(std::string_view oid) const { return extensionOids.contains(std::string(oid)); }
};

} // namespace platform::codesign
