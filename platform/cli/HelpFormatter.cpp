/*
 * Lays out help and usage text as lines wrapped to width_. help() stacks abstract, discussion and
 * usage paragraphs, then option and subcommand entries built by entry(). Each entry puts a label
 * at column 2 and its text from column 26. Wrapping splits text into lines and each line into
 * words, keeping each line's indent.
 */
#include "platform/cli/HelpFormatter.h"

#include <sstream>
#include <vector>

namespace platform::cli {

namespace {

constexpr std::size_t labelIndent = 2;
// Labels longer than 22 characters leave too little room before this column, so their text starts
// on the next line.
constexpr std::size_t textColumn = 26;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

/// Wraps one line at spaces; continuation lines keep the line's own leading spaces.
std::vector<std::string> wrapLine(const std::string& line, std::size_t width)
{
    const std::size_t leading = line.find_first_not_of(' ');
    if (leading == std::string::npos)
        return {""};
    const std::string indent(leading, ' ');
    std::vector<std::string> result;
    std::string current = indent;
    std::istringstream words(line.substr(leading));
    for (std::string word; words >> word;) {
        const bool first = current.size() == indent.size();
        // A word alone on its line is kept whole even past the width; e.g. width 10 and "aaa bbb
        // ccc" gives "aaa bbb" and "ccc", since adding ccc would make 11.
        if (!first && current.size() + 1 + word.size() > width) {
            result.push_back(current);
            current = indent;
        }
        current += (current.size() == indent.size() ? "" : " ") + word;
    }
    result.push_back(current);
    return result;
}

std::string wrapped(const std::string& text, std::size_t width, const std::string& prefix = "")
{
    std::string result;
    for (const std::string& line : lines(text)) {
        // The prefix width comes off the wrap width, and empty pieces get no prefix, so blank
        // lines carry no trailing spaces.
        for (const std::string& piece : wrapLine(line, width - prefix.size()))
            result += (piece.empty() ? "" : prefix + piece) + "\n";
    }
    return result;
}

std::string join(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string result;
    for (const std::string& part : parts)
        result += (result.empty() ? "" : separator) + part;
    return result;
}

} // namespace

std::string HelpFormatter::entry(const std::string& label, const std::string& text) const
{
    const std::string indentedLabel = std::string(labelIndent, ' ') + label;
    std::string body = wrapped(text, width_, std::string(textColumn, ' '));
    if (body.empty())
        return indentedLabel + "\n";
    // The label shares the first line only if two spaces still fit before column 26 and the text
    // does not open with a blank line.
    if (indentedLabel.size() + 2 > textColumn || body.front() == '\n')
        return indentedLabel + "\n" + body;
    // Overlays the label on the prefix: "  --all" takes 7 of the 26 spaces, leaving 19 before the
    // text.
    return indentedLabel + body.substr(indentedLabel.size());
}

std::string HelpFormatter::usage(const CommandNode& command) const
{
    if (command.configuration().usage)
        return *command.configuration().usage;

    std::string result = command.path();
    for (const ArgumentDeclaration& argument : command.arguments()) {
        // tool with flag -v and cases --a, --b gives "tool [-v] (--a|--b)..."; subcommands are
        // bracketed only when the command runs on its own.
        if (argument.kind == ArgumentDeclaration::Kind::flag)
            result += " [" + argument.spellings.front() + "]";
        else if (argument.spellings.size() == 1)
            result += " " + argument.spellings.front() + "...";
        else
            result += " (" + join(argument.spellings, "|") + ")...";
    }
    if (!command.visibleSubcommands().empty())
        result += command.isRunnable() ? " [<subcommand>]" : " <subcommand>";
    return result;
}

std::string HelpFormatter::help(const CommandNode& command) const
{
    const CommandConfiguration& configuration = command.configuration();
    std::string result;
    if (!configuration.abstract.empty())
        result += wrapped(configuration.abstract, width_) + "\n";
    if (!configuration.discussion.empty())
        result += wrapped(configuration.discussion, width_) + "\n";
    if (const std::string usageLine = usage(command); !usageLine.empty())
        result += wrapped("Usage: " + usageLine, width_) + "\n";

    result += "Options:\n";
    for (const ArgumentDeclaration& argument : command.arguments()) {
        // Flag spellings are aliases and joined by comma; list spellings are separate cases and
        // joined by slash.
        const std::string separator = argument.kind == ArgumentDeclaration::Kind::flag ? ", " : "/";
        result += entry(join(argument.spellings, separator), argument.help);
    }
    if (!configuration.version.empty())
        result += entry("--version", "Show the version.");
    result += entry("-h, --help", "Show help information.");

    const auto subcommands = command.visibleSubcommands();
    if (!subcommands.empty()) {
        result += "\nSubcommands:\n";
        for (const CommandNode* subcommand : subcommands)
            result += entry(subcommand->name(), subcommand->configuration().abstract);
        std::string root = command.path();
        // The first word of the path is the program, so for "tool remote" the hint reads See 'tool
        // help remote <subcommand>'.
        root = root.substr(0, root.find(' '));
        const std::string below = command.parent() ? command.path().substr(root.size() + 1) + " " : "";
        result += "\n" + wrapped("See '" + root + " help " + below + "<subcommand>' for detailed help.", width_);
    }
    return result;
}

} // namespace platform::cli
