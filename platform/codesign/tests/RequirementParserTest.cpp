/*
 * Checks which requirement texts the parser accepts: the product's own texts and other forms of
 * the language. Texts outside the supported language must fail with requirementSyntax in the
 * QVCodeSigningErrorDomain domain. Nesting too deep to evaluate must be refused.
 */
#include "RequirementTexts.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/Requirement.h"

#include <gtest/gtest.h>

namespace platform::codesign {
namespace {

using namespace testing;

TEST(CodeSigningRequirementParser, AcceptsTheProductsRequirementTexts)
{
    const std::string texts[] = {
        productionRequirement(applicationIdentifier),
        productionRequirement(daemonIdentifier),
        developmentRequirement(applicationIdentifier),
        developmentRequirement(daemonIdentifier),
        authorizedClientsRequirement(),
    };
    for (const auto& text : texts)
        EXPECT_NO_THROW(Requirement::parse(text)) << text;
}

TEST(CodeSigningRequirementParser, AcceptsTheLanguagesOtherForms)
{
    // Block comments may appear anywhere, including between keywords. Strings may contain escaped
    // quotes, and leading or trailing whitespace is allowed.
    const char* texts[] = {
        "identifier com.example.tool",
        "identifier = \"com.example.tool\"",
        "certificate leaf[subject.OU] = \"AB12CD34EF\"",
        "certificate leaf[subject.CN] exists",
        "certificate root[field.1.2.3] exists",
        "certificate 2[field.1.2.3]",
        "entitlement[\"com.example.key\"] exists",
        "(identifier a or identifier b) and !(entitlement[\"x\"])",
        "!!anchor apple generic",
        "/* leading */ anchor /* inside */ apple generic /* trailing */",
        "identifier \"with \\\"escaped\\\" quotes\"",
        "\tanchor apple generic\n",
    };
    for (const char* text : texts)
        EXPECT_NO_THROW(Requirement::parse(text)) << text;
}

TEST(CodeSigningRequirementParser, UnknownSyntaxFailsClosed)
{
    // Among the refusals: line comments, the name "intermediate" as a certificate index, hash
    // comparisons, info lookups, entitlement value comparisons, and symbolic operators in place of
    // words.
    const char* texts[] = {
        "",
        "/* only a comment */",
        "anchor apple",
        "anchor trusted",
        "anchor apple generic and",
        "and anchor apple generic",
        "anchor apple generic identifier a",
        "identifier",
        "identifier and",
        "(anchor apple generic",
        "anchor apple generic)",
        "anchor apple generic /* unterminated",
        "identifier \"unterminated",
        "certificate leaf[field.abc]",
        "certificate leaf[field.1..2]",
        "certificate leaf[field.]",
        "certificate leaf[subject.XYZ] = a",
        "certificate leaf[field.1.2.3] = a",
        "certificate leaf = H\"0123\"",
        "certificate intermediate[field.1.2.3]",
        "certificate leaf field.1.2.3",
        "entitlement[com.example.key]",
        "entitlement[\"k\"] = \"v\"",
        "info[CFBundleVersion] exists",
        "identifier a && identifier b",
        "identifier a; identifier b",
        "// comment\nanchor apple generic",
    };
    // A parse that succeeds is a test failure, and any exception other than CodeSigningError
    // escapes the test.
    for (const char* text : texts) {
        try {
            Requirement::parse(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CodeSigningError& error) {
            EXPECT_EQ(error.failure(), CodeSigningFailure::requirementSyntax) << text;
            EXPECT_EQ(error.domain(), "QVCodeSigningErrorDomain");
        }
    }
}

TEST(CodeSigningRequirementParser, RefusesNestingDeeperThanItCanEvaluateSafely)
{
    // Ten thousand levels of parentheses, and separately of negation, must end in a
    // CodeSigningError rather than exhausting the stack.
    std::string deep = std::string(10000, '(') + "anchor apple generic" + std::string(10000, ')');
    EXPECT_THROW(Requirement::parse(deep), CodeSigningError);
    std::string negations = std::string(10000, '!') + "anchor apple generic";
    EXPECT_THROW(Requirement::parse(negations), CodeSigningError);
}

} // namespace
} // namespace platform::codesign
