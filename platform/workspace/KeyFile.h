#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::workspace {

/// A file in the desktop-entry syntax (desktop entries, mimeapps.list): groups of `key=value` lines.
/// Values are kept as written, blanks after them included; the accessors apply the escapes of string
/// and list values.
class KeyFile {
public:
    /// Parses the text; nothing when a line is none of blank, comment, group header or key-value
    /// pair, or when a pair comes before the first group. A group that appears twice is one group,
    /// and of a key given twice the last value counts.
    static std::optional<KeyFile> parse(std::string_view text);
    /// Reads and parses a file; nothing when it cannot be read or parsed.
    static std::optional<KeyFile> load(const std::filesystem::path& path);

    bool hasGroup(const std::string& group) const;
    /// The value as written, without escapes applied.
    std::optional<std::string> rawValue(const std::string& group, const std::string& key) const;
    /// A string value with `\s`, `\n`, `\t`, `\r`, `\\` and `\;` replaced; other backslashes kept.
    std::optional<std::string> string(const std::string& group, const std::string& key) const;
    /// A `;`-separated list, `\;` standing for a semicolon inside an element; empty elements dropped.
    std::vector<std::string> stringList(const std::string& group, const std::string& key) const;
    /// "true" or "false", blanks after it ignored; anything else is no value.
    std::optional<bool> boolean(const std::string& group, const std::string& key) const;

    /// Applies the escapes of string values.
    static std::string unescape(std::string_view value);

private:
    std::map<std::string, std::map<std::string, std::string>> groups_;
};

} // namespace platform::workspace
