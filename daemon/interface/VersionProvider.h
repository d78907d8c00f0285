#pragma once

#include "daemon/interface/VersionProviderProtocol.h"

namespace qvdaemon {

/// Reads the main bundle's info dictionary on every call; nothing is cached.
class VersionProvider final : public VersionProviderProtocol {
public:
    static constexpr const char* unknownVersion = "<unknown version>";
    static constexpr const char* fallbackCopyright = "Copyright © 2026 Quorvel. All rights reserved.";

    std::string currentVersion() const override;
    std::string copyright() const override;
};

} // namespace qvdaemon
