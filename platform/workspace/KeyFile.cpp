/*
 * Parses the group-and-key text format of desktop entries into a map of groups, each of which maps
 * keys to raw values, and reads typed values from it. parse rejects the whole text on a malformed
 * header, on a line without a key, or on a key before any group. load reads a file in binary and
 * hands it to parse. string, stringList and boolean all start from rawValue, so escapes are
 * applied only when a value is read.
 */
#include "platform/workspace/KeyFile.h"

#include <fstream>
#include <sstream>

namespace platform::workspace {

namespace {

constexpr std::string_view blanks = " \t\r";

std::string_view withoutLeadingBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view withoutTrailingBlanks(std::string_view text)
{
    const auto last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

} // namespace

std::optional<KeyFile> KeyFile::parse(std::string_view text)
{
    KeyFile file;
    // Null until the first header, so a key line before it makes the file invalid.
    std::map<std::string, std::string>* current = nullptr;
    std::istringstream stream{std::string(text)};
    for (std::string line; std::getline(stream, line);) {
        // A line ended by CR LF ends where the CR is.
        if (line.ends_with('\r'))
            line.pop_back();
        const std::string_view content = withoutLeadingBlanks(line);
        // Leading blanks are dropped from every line, so an indented comment or header still
        // counts as one.
        if (content.empty() || content.front() == '#')
            continue;
        if (content.front() == '[') {
            const std::string_view header = withoutTrailingBlanks(content);
            // `[]` is rejected because a name needs at least one character, and any text after the
            // `]` makes the header invalid.
            if (header.back() != ']' || header.size() < 3)
                return std::nullopt;
            // A group that appears again continues the first one, as the desktop's own readers do.
            current = &file.groups_[std::string(header.substr(1, header.size() - 2))];
            continue;
        }
        const auto equals = content.find('=');
        // A line with no '=', or with nothing before it, makes the whole file invalid and not just
        // that line.
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        if (current == nullptr)
            return std::nullopt;
        // Blanks around the '=' separate; those after the value belong to it.
        const std::string key(withoutTrailingBlanks(content.substr(0, equals)));
        // A key given twice keeps its last value; for example, ` Name = Foo ` stores `Foo ` under
        // `Name`.
        current->insert_or_assign(key, std::string(withoutLeadingBlanks(content.substr(equals + 1))));
    }
    return file;
}

std::optional<KeyFile> KeyFile::load(const std::filesystem::path& path)
{
    // The file is opened in binary so that its bytes reach parse unchanged; parse itself drops the
    // CR of a CR LF.
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return std::nullopt;
    std::ostringstream contents;
    contents << input.rdbuf();
    return parse(contents.str());
}

bool KeyFile::hasGroup(const std::string& group) const
{
    return groups_.contains(group);
}

std::optional<std::string> KeyFile::rawValue(const std::string& group, const std::string& key) const
{
    const auto foundGroup = groups_.find(group);
    if (foundGroup == groups_.end())
        return std::nullopt;
    const auto foundKey = foundGroup->second.find(key);
    if (foundKey == foundGroup->second.end())
        return std::nullopt;
    return foundKey->second;
}

std::optional<std::string> KeyFile::string(const std::string& group, const std::string& key) const
{
    const auto raw = rawValue(group, key);
    if (!raw)
        return std::nullopt;
    return unescape(*raw);
}

std::vector<std::string> KeyFile::stringList(const std::string& group, const std::string& key) const
{
    std::vector<std::string> elements;
    const auto raw = rawValue(group, key);
    if (!raw)
        return elements;
    std::string element;
    for (std::size_t i = 0; i < raw->size(); ++i) {
        const char c = (*raw)[i];
        // A backslash and the character after it stay together, so `\;` does not split the list;
        // unescape later turns it into `;`.
        if (c == '\\' && i + 1 < raw->size()) {
            element += c;
            element += (*raw)[++i];
        } else if (c == ';') {
            // Empty elements are skipped, so `a;;b;` gives `a` and `b`.
            if (!element.empty())
                elements.push_back(unescape(element));
            element.clear();
        } else {
            element += c;
        }
    }
    if (!element.empty())
        elements.push_back(unescape(element));
    return elements;
}

std::optional<bool> KeyFile::boolean(const std::string& group, const std::string& key) const
{
    const auto raw = rawValue(group, key);
    if (!raw)
        return std::nullopt;
    // Blanks after a boolean do not make it another value, as the desktop's own readers take it.
    const std::string_view value = withoutTrailingBlanks(*raw);
    // Only lowercase `true` and `false` are accepted; `1` or `True` gives nothing, so the caller's
    // default applies.
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return std::nullopt;
}

std::string KeyFile::unescape(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the end of a value is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's': result += ' '; break;
        case 'n': result += '\n'; break;
        case 't': result += '\t'; break;
        case 'r': result += '\r'; break;
        case '\\': result += '\\'; break;
        case ';': result += ';'; break;
        default:
            // Not an escape of string values: kept for the next layer (the Exec quoting).
            result += '\\';
            result += next;
        }
    }
    return result;
}

} // namespace platform::workspace
