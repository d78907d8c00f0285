#pragma once

#include <string>
#include <vector>

namespace platform::workspace {

/// Maps bundle identifiers to desktop IDs and back. An application whose desktop ID is its bundle
/// identifier (`org.example.Browser.desktop`) needs no table; the usual desktop IDs of applications
/// that ship under other names are given by the program, as the platform knows none of them.
class ApplicationIdentifiers {
public:
    /// One usual desktop ID of the application with that bundle identifier.
    struct KnownDesktopId {
        std::string bundleIdentifier;
        std::string desktopId;
    };

    explicit ApplicationIdentifiers(std::vector<KnownDesktopId> known = {});

    /// The desktop IDs to look for, most specific first: `<bundleIdentifier>.desktop`, then the
    /// known IDs of that identifier in their order.
    std::vector<std::string> desktopIds(const std::string& bundleIdentifier) const;

    /// The bundle identifier of a desktop ID: the one the table maps it to, else the ID without its
    /// `.desktop` ending.
    std::string bundleIdentifier(const std::string& desktopId) const;

private:
    std::vector<KnownDesktopId> known_;
};

} // namespace platform::workspace
