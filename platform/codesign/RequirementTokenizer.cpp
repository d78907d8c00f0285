#include "platform/codesign/RequirementTokenizer.h"

#include "platform/codesign/CodeSigningError.h"

namespace platform::codesign {

namespace {

// Every tokenizer failure passes through here, so each one is a requirementSyntax error whose
// message names its offset.
[[noreturn]] void syntaxError(const std::string& what, std::size_t offset)
{
    throw CodeSigningError(CodeSigningFailure::requirementSyntax,
                           "requirement syntax error at offset " + std::to_string(offset) + ": " + what);
}

bool isWordCharacter(char c)
{
    // Dots, underscores and hyphens are word characters, so `a.b-c_1` is one word token; keywords
    // are not told apart from other words here.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::vector<RequirementToken> tokenizeRequirement(std::string_view text)
{
    using Kind = RequirementToken::Kind;
    std::vector<RequirementToken> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (isBlank(c)) {
            ++i;
        } else if (text.substr(i, 2) == "/*") {
            std::size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos)
                syntaxError("unterminated comment", i);
            i = end + 2;
        } else if (c == '"') {
            std::string value;
            std::size_t start = i++;
            while (true) {
                if (i >= text.size())
                    syntaxError("unterminated string", start);
                if (text[i] == '"')
                    break;
                // A backslash takes the next character literally: `\"` adds a quote and `\\` adds
                // a backslash. A backslash as the text's last character makes the string
                // unterminated.
                if (text[i] == '\\') {
                    if (++i >= text.size())
                        syntaxError("unterminated string", start);
                }
                value.push_back(text[i++]);
            }
            // Steps over the closing quote; the token's offset is that of the opening quote, and
            // its text holds neither quote.
            ++i;
            tokens.push_back({Kind::string, std::move(value), start});
        } else if (isWordCharacter(c)) {
            std::size_t start = i;
            while (i < text.size() && isWordCharacter(text[i]))
                ++i;
            tokens.push_back({Kind::word, std::string(text.substr(start, i - start)), start});
        } else {
            Kind kind;
            switch (c) {
            case '(': kind = Kind::open; break;
            case ')': kind = Kind::close; break;
            case '[': kind = Kind::openBracket; break;
            case ']': kind = Kind::closeBracket; break;
            case '!': kind = Kind::bang; break;
            case '=': kind = Kind::equals; break;
            default: syntaxError(std::string("unexpected character '") + c + "'", i);
            }
            tokens.push_back({kind, std::string(1, c), i++});
        }
    }
    tokens.push_back({Kind::end, {}, text.size()});
    return tokens;
}

} // namespace platform::codesign
