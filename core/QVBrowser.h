#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class QVBrowserExtensionInstallationProtocol;

/// A web browser: one of the four the installer knows, or any other by its bundle identifier.
class QVBrowser {
public:
    enum class Case { chrome, edge, firefox, safari, other };

    static QVBrowser chrome() { return QVBrowser(Case::chrome, {}); }
    static QVBrowser edge() { return QVBrowser(Case::edge, {}); }
    static QVBrowser firefox() { return QVBrowser(Case::firefox, {}); }
    static QVBrowser safari() { return QVBrowser(Case::safari, {}); }
    static QVBrowser other(std::string bundleIdentifier) { return QVBrowser(Case::other, std::move(bundleIdentifier)); }

    /// Exact, case-sensitive match against the four known identifiers; anything else is `other`.
    static QVBrowser fromBundleIdentifier(std::string_view bundleIdentifier);

    /// chrome, edge, firefox, safari: the order in which the application acts on browsers.
    static const std::vector<QVBrowser>& knownBrowsers();

    Case browserCase() const { return case_; }
    std::string displayName() const;
    std::string bundleIdentifier() const;
    /// The installation that writes this browser's descriptor; none for Firefox, Safari and others.
    std::shared_ptr<const QVBrowserExtensionInstallationProtocol> extensionInstallation() const;

    friend bool operator==(const QVBrowser& a, const QVBrowser& b)
    {
        return a.case_ == b.case_ && a.otherIdentifier_ == b.otherIdentifier_;
    }

    std::size_t hash() const;

private:
    QVBrowser(Case browserCase, std::string otherIdentifier)
        : case_(browserCase), otherIdentifier_(std::move(otherIdentifier))
    {
    }

    Case case_;
    std::string otherIdentifier_;
};

} // namespace core

template <>
struct std::hash<core::QVBrowser> {
    std::size_t operator()(const core::QVBrowser& browser) const noexcept { return browser.hash(); }
};
