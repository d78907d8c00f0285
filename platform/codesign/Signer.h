#pragma once

#include "platform/codesign/SigningIdentity.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::codesign {

/// What a signature says about the program besides its hash.
struct SigningOptions {
    std::string identifier;
    std::uint32_t flags = 0;
    nlohmann::json entitlements = nlohmann::json::object();
    /// The Info.plist of the bundle whose program this is, sealed by the signature; none for a lone program.
    std::filesystem::path infoPlist;
};

/// Appends signatures to executables.
class Signer {
public:
    /// Signs the file in place: an existing signature is replaced, the file mode is kept, and the new
    /// file takes the old one's place by rename. The team identifier is the leaf's subject OU.
    static void sign(const std::filesystem::path& file, const SigningIdentity& identity, const SigningOptions& options);
};

} // namespace platform::codesign
