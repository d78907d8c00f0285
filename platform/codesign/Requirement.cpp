/*
 * Evaluates a parsed requirement tree against a signature that has already verified. Requirement
 * holds the shared root node that RequirementParser builds. isSatisfiedBy walks the tree
 * recursively, reading the chain and the code directory of the VerifiedSignature. Certificate
 * clauses locate their certificate through certificateAt, and a slot that names no certificate
 * makes that clause false rather than an error.
 */
#include "platform/codesign/Requirement.h"

#include "platform/codesign/RequirementParser.h"

#include <algorithm>

namespace platform::codesign {

namespace {

// The leaf is the chain's first entry and the root its last. A numeric index is bounds-checked, so
// on a three-certificate chain index 3 yields null and the clause fails.
const CertificateInfo* certificateAt(const VerifiedSignature& signature, const CertificateSlot& slot)
{
    const auto& chain = signature.chain;
    if (chain.empty())
        return nullptr;
    switch (slot.kind) {
    case CertificateSlot::Kind::leaf: return &chain.front();
    case CertificateSlot::Kind::root: return &chain.back();
    case CertificateSlot::Kind::index: return slot.index < chain.size() ? &chain[slot.index] : nullptr;
    }
    return nullptr;
}

bool evaluate(const RequirementNode& node, const VerifiedSignature& signature)
{
    using Kind = RequirementNode::Kind;
    switch (node.kind) {
    // && and || short-circuit, so the right subtree of a conjunction is skipped once the left side
    // is false.
    case Kind::conjunction: return evaluate(*node.left, signature) && evaluate(*node.right, signature);
    case Kind::disjunction: return evaluate(*node.left, signature) || evaluate(*node.right, signature);
    case Kind::negation: return !evaluate(*node.left, signature);
    // Only signatures whose chain ends in a trusted anchor reach evaluation.
    case Kind::anchorAppleGeneric: return !signature.chain.empty();
    case Kind::identifier: return signature.codeDirectory.identifier == node.name;
    case Kind::certificateField: {
        const CertificateInfo* certificate = certificateAt(signature, node.slot);
        return certificate != nullptr && certificate->hasExtension(node.name);
    }
    case Kind::certificateSubject: {
        const CertificateInfo* certificate = certificateAt(signature, node.slot);
        if (certificate == nullptr)
            return false;
        // A subject field may occur several times, so any one matching value satisfies the clause.
        // With no value given, the field only has to be present.
        auto values = certificate->subjectValues(node.name);
        if (!node.value)
            return !values.empty();
        return std::find(values.begin(), values.end(), *node.value) != values.end();
    }
    // Only the key's presence in the entitlements object matters; its value is never examined.
    case Kind::entitlementExists: return signature.codeDirectory.entitlements.contains(node.name);
    }
    return false;
}

} // namespace

Requirement Requirement::parse(std::string_view text)
{
    return Requirement(RequirementParser::parse(text));
}

bool Requirement::isSatisfiedBy(const VerifiedSignature& signature) const
{
    return evaluate(*root_, signature);
}

} // namespace platform::codesign
