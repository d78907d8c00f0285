#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::codesign {

/// One lexical unit of a requirement text.
struct RequirementToken {
    enum class Kind { word, string, open, close, openBracket, closeBracket, bang, equals, end };
    Kind kind;
    std::string text;
    std::size_t offset;
};

/// Splits a requirement text into tokens; `/* */` comments and blanks separate them. Throws
/// requirementSyntax on an unterminated comment or string, or a character the language lacks.
std::vector<RequirementToken> tokenizeRequirement(std::string_view text);

} // namespace platform::codesign
