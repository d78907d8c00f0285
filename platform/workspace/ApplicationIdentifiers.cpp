/*
 * Translates between bundle identifiers and desktop IDs, using the derived `<id>.desktop` form
 * plus a list of known pairs that the caller supplies.
 */
#include "platform/workspace/ApplicationIdentifiers.h"

#include <string_view>
#include <utility>

namespace platform::workspace {

namespace {

constexpr std::string_view desktopSuffix = ".desktop";

} // namespace

ApplicationIdentifiers::ApplicationIdentifiers(std::vector<KnownDesktopId> known) : known_(std::move(known))
{
}

std::vector<std::string> ApplicationIdentifiers::desktopIds(const std::string& bundleIdentifier) const
{
    // The derived ID comes first. Table entries follow in table order, and duplicates are not
    // removed.
    std::vector<std::string> ids{bundleIdentifier + std::string(desktopSuffix)};
    for (const auto& known : known_)
        if (known.bundleIdentifier == bundleIdentifier)
            ids.push_back(known.desktopId);
    return ids;
}

std::string ApplicationIdentifiers::bundleIdentifier(const std::string& desktopId) const
{
    // The table's first match wins over the suffix rule; without a table entry,
    // `org.a.App.desktop` gives `org.a.App`.
    for (const auto& known : known_)
        if (known.desktopId == desktopId)
            return known.bundleIdentifier;
    if (desktopId.ends_with(desktopSuffix))
        return desktopId.substr(0, desktopId.size() - desktopSuffix.size());
    return desktopId;
}

} // namespace platform::workspace
