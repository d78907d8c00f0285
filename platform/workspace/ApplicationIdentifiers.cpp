#include "platform/workspace/ApplicationIdentifiers.h"

#include <array>
#include <string_view>

namespace platform::workspace {

namespace {

struct WellKnownId {
    std::string_view bundleIdentifier;
    std::string_view desktopId;
};

constexpr std::array wellKnownIds{
    WellKnownId{"com.google.Chrome", "google-chrome.desktop"},
    WellKnownId{"com.google.Chrome", "com.google.Chrome.desktop"},
    WellKnownId{"com.microsoft.edgemac", "microsoft-edge.desktop"},
    WellKnownId{"com.microsoft.edgemac", "com.microsoft.Edge.desktop"},
    WellKnownId{"org.mozilla.firefox", "firefox.desktop"},
    WellKnownId{"org.mozilla.firefox", "firefox-esr.desktop"},
};

constexpr std::string_view desktopSuffix = ".desktop";

} // namespace

std::vector<std::string> ApplicationIdentifiers::desktopIds(const std::string& bundleIdentifier)
{
    std::vector<std::string> ids{bundleIdentifier + std::string(desktopSuffix)};
    for (const auto& known : wellKnownIds)
        if (known.bundleIdentifier == bundleIdentifier)
            ids.emplace_back(known.desktopId);
    return ids;
}

std::string ApplicationIdentifiers::bundleIdentifier(const std::string& desktopId)
{
    for (const auto& known : wellKnownIds)
        if (known.desktopId == desktopId)
            return std::string(known.bundleIdentifier);
    if (desktopId.ends_with(desktopSuffix))
        return desktopId.substr(0, desktopId.size() - desktopSuffix.size());
    return desktopId;
}

} // namespace platform::workspace
