#pragma once

#include <string>

namespace qvdaemon {

/// The running program's version and copyright, read from its own bundle.
class VersionProviderProtocol {
public:
    virtual ~VersionProviderProtocol() = default;

    /// The bundle's short version string, or "<unknown version>" when it has none.
    virtual std::string currentVersion() const = 0;
    /// The bundle's copyright text, or the maker's fixed text when it has none.
    virtual std::string copyright() const = 0;
};

} // namespace qvdaemon
