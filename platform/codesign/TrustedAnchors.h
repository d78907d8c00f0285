#pragma once

#include "platform/codesign/OpenSsl.h"

#include <filesystem>

namespace platform::codesign {

/// The certificates that signatures must chain to: a PEM file under the platform root.
class TrustedAnchors {
public:
    /// `<platform root>/Library/Security/QVTrustedAnchors.pem`, resolved at each call.
    static std::filesystem::path path();

    /// A store holding every certificate of the file; throws anchorsUnavailable when it cannot be
    /// read or holds no certificate.
    static openssl::Store load();
};

} // namespace platform::codesign
