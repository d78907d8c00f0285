/*
 * Splits a desktop entry's Exec value into arguments and expands its field codes into one or more
 * command lines. parse handles double quotes and the backslash escapes inside them. commandLines
 * first scans every argument for list codes and single codes, which decides between one line and
 * one line per address, and then expands each argument on its own. Errors are thrown as workspace
 * errors built by invalidExec.
 */
#include "platform/workspace/ExecLine.h"

#include "platform/workspace/WorkspaceError.h"

#include <optional>

namespace platform::workspace {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a full `%XX` with two hex digits is decoded: `a%20b` gives `a b`, while `100%`
        // stays as it is.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// `%f` wants a file name: a local `file:` address becomes its path, anything else stays an address.
std::string fileArgument(const std::string& url)
{
    for (const std::string_view prefix : {"file://localhost/", "file:///"}) {
        if (url.starts_with(prefix))
            return percentDecoded(std::string_view(url).substr(prefix.size() - 1));
    }
    return url;
}

bool isListCode(const std::string& argument)
{
    return argument == "%U" || argument == "%F";
}

bool hasSingleCode(const std::string& argument)
{
    // The loop stops one character before the end, since a lone trailing `%` has no code to look
    // at.
    for (std::size_t i = 0; i + 1 < argument.size(); ++i) {
        if (argument[i] != '%')
            continue;
        if (argument[i + 1] == 'u' || argument[i + 1] == 'f')
            return true;
        ++i; // skip the code, so "%%u" is a literal "%u"
    }
    return false;
}

Error invalidExec(const std::string& why)
{
    return WorkspaceError::notAnApplication("invalid Exec line: " + why);
}

} // namespace

ExecLine ExecLine::parse(std::string_view exec)
{
    std::vector<std::string> arguments;
    std::optional<std::string> current;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            // Inside quotes a backslash escapes only a double quote, a backtick, `$` and itself;
            // before any other character it stays literally.
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()
                       && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                *current += exec[++i];
            } else {
                *current += c;
            }
        } else if (isBlank(c)) {
            if (current)
                arguments.push_back(std::move(*current));
            current.reset();
        } else {
            // An argument starts at its first non-blank character, so a lone `""` still makes an
            // empty argument.
            if (!current)
                current.emplace();
            // A quote may start in the middle of a word: `a"b c"d` is the single argument `ab cd`.
            if (c == '"')
                quoted = true;
            else
                *current += c;
        }
    }
    if (quoted)
        throw invalidExec("unbalanced quote");
    if (current)
        arguments.push_back(std::move(*current));
    if (arguments.empty())
        throw invalidExec("no program");
    return ExecLine(std::move(arguments));
}

std::vector<std::vector<std::string>> ExecLine::commandLines(const std::vector<std::string>& urls,
                                                             const Entry& entry) const
{
    bool takesList = false;
    bool takesOne = false;
    for (const auto& argument : arguments_) {
        // %U or %F counts only as a whole argument, while %u or %f counts anywhere inside one.
        takesList = takesList || isListCode(argument);
        takesOne = takesOne || hasSingleCode(argument);
    }

    const auto expand = [&](const std::string* single) {
        std::vector<std::string> line;
        for (const auto& argument : arguments_) {
            if (isListCode(argument)) {
                for (const auto& url : urls)
                    line.push_back(argument == "%F" ? fileArgument(url) : url);
                continue;
            }
            if (argument == "%i") {
                if (!entry.icon.empty()) {
                    line.emplace_back("--icon");
                    line.push_back(entry.icon);
                }
                continue;
            }
            std::string value;
            for (std::size_t i = 0; i < argument.size(); ++i) {
                if (argument[i] != '%') {
                    value += argument[i];
                    continue;
                }
                // A stray `%` at the end of an argument is caught only here, when lines are built,
                // and not by parse.
                if (i + 1 == argument.size())
                    throw invalidExec("'%' at the end of an argument");
                switch (const char code = argument[++i]) {
                case '%': value += '%'; break;
                case 'u': value += single ? *single : ""; break;
                case 'f': value += single ? fileArgument(*single) : ""; break;
                case 'c': value += entry.name; break;
                case 'k': value += entry.location; break;
                case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': break; // deprecated: dropped
                case 'U': case 'F': case 'i':
                    throw invalidExec(std::string("%") + code + " must be an argument of its own");
                default:
                    throw invalidExec(std::string("unknown field code %") + code);
                }
            }
            // An argument made only of codes that stand for nothing is left out, not passed empty.
            if (!value.empty() || argument.find('%') == std::string::npos)
                line.push_back(std::move(value));
        }
        // When no argument takes an address, the addresses are still passed, appended at the end.
        if (!takesList && !takesOne)
            line.insert(line.end(), urls.begin(), urls.end());
        return line;
    };

    std::vector<std::vector<std::string>> lines;
    // For example, `app %u` with two addresses gives the two lines `app a` and `app b`, while one
    // address or none gives one line.
    if (takesOne && !takesList && urls.size() > 1) {
        for (const auto& url : urls)
            lines.push_back(expand(&url));
    } else {
        // With a list code present, any single code in the same line expands to nothing.
        lines.push_back(expand(urls.empty() || takesList ? nullptr : &urls.front()));
    }
    // A line can end up empty when every argument was dropped, for example an Exec of only `%c`
    // with an empty name.
    if (lines.front().empty())
        throw invalidExec("no program");
    return lines;
}

} // namespace platform::workspace
