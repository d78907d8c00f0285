/*
 * Represents a set of installable options as bits of an int64_t: chrome 1, edge 2, firefox 4, all
 * 7. The set operations are bitwise on the raw value and keep any unnamed bits. description()
 * names only the three table bits, while count() counts every bit. Browsers enter through
 * fromBrowser, and only chrome, edge and firefox have a bit.
 */
#pragma once

#include "core/QVBrowser.h"

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace core {

/// The set of installable options as bits of an integer.
class QVInstallationOptions {
public:
    // The empty set, raw value 0.
    constexpr QVInstallationOptions() = default;
    // Explicit, so a plain integer never turns into a set by accident. Unnamed bits are kept as
    // given.
    constexpr explicit QVInstallationOptions(std::int64_t rawValue) : rawValue_(rawValue) {}
    // ORs the listed options together, e.g. {chrome, firefox} gives a raw value of 5. An empty
    // list gives the empty set.
    constexpr QVInstallationOptions(std::initializer_list<QVInstallationOptions> options)
    {
        for (const auto& option : options)
            rawValue_ |= option.rawValue_;
    }

    // Declared here but defined after the class, because a class is still incomplete inside its
    // own body and cannot hold an initialized constexpr member of its own type there.
    static const QVInstallationOptions chrome;
    static const QVInstallationOptions edge;
    static const QVInstallationOptions firefox;
    static const QVInstallationOptions all;

    /// The (mask, name) pairs that `description()` reads, in order.
    static constexpr std::array<std::pair<std::int64_t, std::string_view>, 3> displayNames{{
        {1, "Chrome"},
        {2, "Edge"},
        {4, "Firefox"},
    }};

    /// The option of a browser; none for Safari and other browsers.
    static std::optional<QVInstallationOptions> fromBrowser(const QVBrowser& browser);

    constexpr std::int64_t rawValue() const { return rawValue_; }
    constexpr bool isEmpty() const { return rawValue_ == 0; }
    // Every bit of `subset` must be present, so the empty set is contained in any set.
    constexpr bool contains(QVInstallationOptions subset) const { return (rawValue_ & subset.rawValue_) == subset.rawValue_; }
    bool contains(const QVBrowser& browser) const;
    // True when every bit of this set is in `other`, e.g. {chrome} is a subset of all.
    constexpr bool isSubset(QVInstallationOptions other) const { return (rawValue_ & other.rawValue_) == rawValue_; }
    constexpr bool isSuperset(QVInstallationOptions other) const { return other.isSubset(*this); }
    // True when no bit is shared. The empty set is disjoint from everything, itself included.
    constexpr bool isDisjoint(QVInstallationOptions other) const { return (rawValue_ & other.rawValue_) == 0; }
    /// Set bits over all 64 bits, named or not.
    constexpr int count() const { return std::popcount(static_cast<std::uint64_t>(rawValue_)); }
    /// The names of the contained options in table order, joined by ", ".
    std::string description() const;

    constexpr void insert(QVInstallationOptions options) { rawValue_ |= options.rawValue_; }
    // Clears only the given bits, so removing an absent option leaves the set unchanged.
    constexpr void remove(QVInstallationOptions options) { rawValue_ &= ~options.rawValue_; }

    friend constexpr QVInstallationOptions operator|(QVInstallationOptions a, QVInstallationOptions b)
    {
        return QVInstallationOptions(a.rawValue_ | b.rawValue_);
    }
    friend constexpr QVInstallationOptions operator&(QVInstallationOptions a, QVInstallationOptions b)
    {
        return QVInstallationOptions(a.rawValue_ & b.rawValue_);
    }
    friend constexpr QVInstallationOptions operator^(QVInstallationOptions a, QVInstallationOptions b)
    {
        return QVInstallationOptions(a.rawValue_ ^ b.rawValue_);
    }
    // Set difference: all minus edge is 7 & ~2, which is 5 (chrome and firefox).
    friend constexpr QVInstallationOptions operator-(QVInstallationOptions a, QVInstallationOptions b)
    {
        return QVInstallationOptions(a.rawValue_ & ~b.rawValue_);
    }
    // Two sets are equal exactly when their raw values are equal, unnamed bits included.
    friend constexpr bool operator==(QVInstallationOptions a, QVInstallationOptions b) = default;

private:
    std::int64_t rawValue_ = 0;
};

inline constexpr QVInstallationOptions QVInstallationOptions::chrome(1);
inline constexpr QVInstallationOptions QVInstallationOptions::edge(2);
inline constexpr QVInstallationOptions QVInstallationOptions::firefox(4);
// Equals chrome | edge | firefox (1 | 2 | 4).
inline constexpr QVInstallationOptions QVInstallationOptions::all(7);

} // namespace core
