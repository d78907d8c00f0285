#pragma once

#include "platform/codesign/RequirementNode.h"
#include "platform/codesign/VerifiedSignature.h"

#include <memory>
#include <string_view>

namespace platform::codesign {

/// A parsed code requirement, evaluated against verified signatures.
class Requirement {
public:
    /// Parses a requirement text; throws CodeSigningError(requirementSyntax) for anything unknown.
    static Requirement parse(std::string_view text);

    /// Whether a signature that already verified (chain ends in a trusted anchor) meets every clause.
    bool isSatisfiedBy(const VerifiedSignature& signature) const;

private:
    explicit Requirement(std::shared_ptr<const RequirementNode> root) : root_(std::move(root)) {}

    std::shared_ptr<const RequirementNode> root_;
};

} // namespace platform::codesign
