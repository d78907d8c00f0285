#pragma once

#include <string>
#include <vector>

namespace platform::workspace {

/// Maps bundle identifiers to desktop IDs and back. An application whose desktop ID is its bundle
/// identifier (`org.mozilla.firefox.desktop`) needs no table; the usual desktop IDs of a few
/// well-known applications that ship under other names are listed here.
class ApplicationIdentifiers {
public:
    /// The desktop IDs to look for, most specific first: `<bundleIdentifier>.desktop`, then the
    /// well-known IDs of that identifier.
    static std::vector<std::string> desktopIds(const std::string& bundleIdentifier);

    /// The bundle identifier of a desktop ID: the one the table maps it to, else the ID without its
    /// `.desktop` ending.
    static std::string bundleIdentifier(const std::string& desktopId);
};

} // namespace platform::workspace
