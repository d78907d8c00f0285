#pragma once

#include <compare>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// An absolute web address, split into its components. A value: copies are independent, and two
/// addresses are equal when their full strings are.
class Url {
public:
    /// The address a string holds, or nothing when it is not a valid absolute address.
    static std::optional<Url> parse(std::string_view text);

    Url(const Url& other);
    Url(Url&& other) noexcept;
    Url& operator=(const Url& other);
    Url& operator=(Url&& other) noexcept;
    ~Url();

    /// The full address.
    std::string string() const;
    /// Same as `string()`, for log lines.
    std::string description() const { return string(); }

    /// Lower-case scheme, such as "https".
    std::string scheme() const;
    std::optional<std::string> user() const;
    std::optional<std::string> host() const;
    /// The port written in the address; nothing when it names none.
    std::optional<int> port() const;
    /// The percent-encoded path, empty when the address has none ("https://host").
    std::string path() const;
    /// The percent-encoded query without its "?"; nothing when empty or absent.
    std::optional<std::string> query() const;
    /// The percent-encoded fragment without its "#".
    std::optional<std::string> fragment() const;

    // Each setter answers false and leaves the address unchanged when the value would not make a
    // valid address. Paths, queries and fragments are taken as already percent-encoded.
    [[nodiscard]] bool setScheme(const std::string& scheme);
    [[nodiscard]] bool setHost(const std::string& host);
    [[nodiscard]] bool setPort(std::optional<int> port);
    [[nodiscard]] bool setPath(const std::string& percentEncodedPath);
    [[nodiscard]] bool setQuery(const std::optional<std::string>& percentEncodedQuery);
    [[nodiscard]] bool setFragment(const std::optional<std::string>& percentEncodedFragment);

    friend bool operator==(const Url& a, const Url& b) { return a.string() == b.string(); }
    friend std::strong_ordering operator<=>(const Url& a, const Url& b) { return a.string() <=> b.string(); }

private:
    struct Handle;
    explicit Url(std::unique_ptr<Handle> handle);
    bool rebuild(const std::string& path, const std::optional<std::string>& query,
                 const std::optional<std::string>& fragment);

    std::unique_ptr<Handle> handle_;
};

} // namespace platform
