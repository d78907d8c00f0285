#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace platform::codesign {

/// A certificate of the chain as a requirement names it.
struct CertificateSlot {
    enum class Kind { leaf, root, index };
    Kind kind = Kind::leaf;
    std::size_t index = 0;
};

/// One node of a parsed requirement.
struct RequirementNode {
    enum class Kind { conjunction, disjunction, negation, anchorAppleGeneric, identifier, certificateField, certificateSubject, entitlementExists };
    Kind kind;
    std::shared_ptr<const RequirementNode> left;
    std::shared_ptr<const RequirementNode> right;
    CertificateSlot slot;
    /// The identifier, the extension OID, the subject field's short name or the entitlement key.
    std::string name;
    /// The value a subject field must equal; none means "exists".
    std::optional<std::string> value;
};

} // namespace platform::codesign
