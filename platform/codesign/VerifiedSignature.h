#pragma once

#include "platform/codesign/CertificateInfo.h"
#include "platform/codesign/CodeDirectory.h"

#include <vector>

namespace platform::codesign {

/// A signature that verified: its code directory and its chain from the leaf (0) to the trusted anchor.
struct VerifiedSignature {
    CodeDirectory codeDirectory;
    std::vector<CertificateInfo> chain;
};

} // namespace platform::codesign
