#pragma once

#include "platform/codesign/RequirementNode.h"
#include "platform/codesign/RequirementTokenizer.h"

#include <memory>
#include <string_view>
#include <vector>

namespace platform::codesign {

/// Recursive-descent parser of the requirement language: `or` binds loosest, then `and`, then `!`.
class RequirementParser {
public:
    /// The tree of a whole requirement text; throws requirementSyntax for anything it does not understand.
    static std::shared_ptr<const RequirementNode> parse(std::string_view text);

private:
    explicit RequirementParser(std::vector<RequirementToken> tokens) : tokens_(std::move(tokens)) {}

    using Node = std::shared_ptr<const RequirementNode>;
    Node disjunction();
    Node conjunction();
    Node unary();
    Node primary();
    Node certificate();
    Node entitlement();
    CertificateSlot slot();
    std::string value(const char* what);

    const RequirementToken& peek() const { return tokens_[position_]; }
    const RequirementToken& next() { return tokens_[position_++]; }
    bool acceptWord(std::string_view word);
    void expect(RequirementToken::Kind kind, const char* what);
    [[noreturn]] void fail(const std::string& what) const;

    std::vector<RequirementToken> tokens_;
    std::size_t position_ = 0;
    int depth_ = 0;
};

} // namespace platform::codesign
