/*
 * Maps browsers to option bits, tests whether a browser is in the set, and renders the set as a
 * comma-joined list of names.
 */
#include "core/QVInstallationOptions.h"

namespace core {

std::optional<QVInstallationOptions> QVInstallationOptions::fromBrowser(const QVBrowser& browser)
{
    switch (browser.browserCase()) {
    case QVBrowser::Case::chrome: return chrome;
    case QVBrowser::Case::edge: return edge;
    case QVBrowser::Case::firefox: return firefox;
    default: return std::nullopt;
    }
}

bool QVInstallationOptions::contains(const QVBrowser& browser) const
{
    const auto option = fromBrowser(browser);
    // Any shared bit counts. A browser without an option, such as safari or `other`, is never
    // contained.
    return option && (rawValue_ & option->rawValue_) != 0;
}

std::string QVInstallationOptions::description() const
{
    std::string out;
    for (const auto& [mask, name] : displayNames) {
        // A mask is skipped unless all its bits are set, so a raw value of 5 gives "Chrome,
        // Firefox".
        if ((mask | rawValue_) != rawValue_)
            continue;
        if (!out.empty())
            out += ", ";
        out += name;
    }
    return out;
}

} // namespace core
