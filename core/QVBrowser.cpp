/*
 * Translates between browser cases and their bundle identifiers, display names and extension
 * installations. A single table of the four known identifiers serves both lookup directions. Known
 * cases always carry an empty identifier, and only `other` keeps the string it was given. Equality
 * and hashing both depend on that.
 */
#include "core/QVBrowser.h"

#include "core/QVChromeBrowserExtensionInstallation.h"
#include "core/QVEdgeBrowserExtensionInstallation.h"

#include <array>
#include <utility>

namespace core {

namespace {
// Both fromBundleIdentifier and bundleIdentifier scan this table, so editing an entry changes both
// directions at once.
constexpr std::array<std::pair<QVBrowser::Case, std::string_view>, 4> knownIdentifiers{{
    {QVBrowser::Case::chrome, "com.google.Chrome"},
    {QVBrowser::Case::edge, "com.microsoft.edgemac"},
    {QVBrowser::Case::firefox, "org.mozilla.firefox"},
    {QVBrowser::Case::safari, "com.apple.Safari"},
}};
} // namespace

QVBrowser QVBrowser::fromBundleIdentifier(std::string_view bundleIdentifier)
{
    for (const auto& [browserCase, identifier] : knownIdentifiers)
        if (identifier == bundleIdentifier)
            return QVBrowser(browserCase, {});
    // An unknown identifier is kept whole, e.g. "org.example.browser" becomes `other` with that
    // string, and bundleIdentifier() returns it unchanged.
    return other(std::string(bundleIdentifier));
}

const std::vector<QVBrowser>& QVBrowser::knownBrowsers()
{
    static const std::vector<QVBrowser> browsers{chrome(), edge(), firefox(), safari()};
    return browsers;
}

std::string QVBrowser::displayName() const
{
    switch (case_) {
    case Case::chrome: return "Chrome";
    case Case::edge: return "Edge";
    case Case::firefox: return "Firefox";
    case Case::safari: return "Safari";
    case Case::other: break;
    }
    // Only `other` reaches this line, giving e.g. "Other - 'org.example.browser'".
    return "Other - '" + otherIdentifier_ + "'";
}

std::string QVBrowser::bundleIdentifier() const
{
    for (const auto& [browserCase, identifier] : knownIdentifiers)
        if (browserCase == case_)
            return std::string(identifier);
    return otherIdentifier_;
}

std::shared_ptr<const QVBrowserExtensionInstallationProtocol> QVBrowser::extensionInstallation() const
{
    switch (case_) {
    // Every call builds a new installation object.
    case Case::chrome: return std::make_shared<QVChromeBrowserExtensionInstallation>();
    case Case::edge: return std::make_shared<QVEdgeBrowserExtensionInstallation>();
    default: return nullptr;
    }
}

std::size_t QVBrowser::hash() const
{
    // Known cases hash to their enum ordinal, e.g. edge to 1. `other` (ordinal 4) mixes in its
    // identifier's hash, so unknown browsers with different identifiers spread apart and equal
    // ones hash alike.
    std::size_t seed = static_cast<std::size_t>(case_);
    if (case_ == Case::other)
        seed ^= std::hash<std::string>{}(otherIdentifier_) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

} // namespace core
