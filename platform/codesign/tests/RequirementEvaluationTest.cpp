/*
 * Evaluates a table of requirement texts against a fixed three-certificate signature and checks
 * each result. The cases show that leaf is index 0 and root is the last certificate, and that an
 * index past the chain is false. A repeated subject OU matches either of its values, compared
 * case-sensitively. The table also covers negation and that and binds tighter than or.
 */
#include "platform/codesign/Requirement.h"

#include <gtest/gtest.h>

namespace platform::codesign {
namespace {

// A signature as verification yields it: leaf, intermediate, anchor.
VerifiedSignature signature()
{
    VerifiedSignature s;
    s.codeDirectory.identifier = "com.example.tool";
    s.codeDirectory.teamIdentifier = "AB12CD34EF";
    // The entitlement's value is false, yet it still counts as present: "exists" holds and its
    // negation fails.
    s.codeDirectory.entitlements = {{"com.example.present", false}};
    CertificateInfo leaf;
    // Two OUs are built here directly, although verifiedChain would refuse such a leaf; evaluation
    // accepts a match on either.
    leaf.subjectFields = {{"CN", "Example Signing"}, {"OU", "OTHERUNIT0"}, {"OU", "AB12CD34EF"}};
    leaf.extensionOids = {"1.2.840.113635.100.6.1.13", "2.5.29.37"};
    CertificateInfo intermediate;
    intermediate.extensionOids = {"1.2.840.113635.100.6.2.6"};
    CertificateInfo anchor;
    // Certificate 2 is the root, so root and 2 must give the same answers.
    anchor.extensionOids = {"9.9.9"};
    s.chain = {leaf, intermediate, anchor};
    return s;
}

TEST(CodeSigningRequirement, EvaluatesEachClauseAgainstTheSignature)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // The two or-cases read as "a or (tool and b)", which is false, and "tool or (a and b)", which
    // is true. Certificate 1 has no subject fields, so its OU comparison is false.
    const Case cases[] = {
        {"anchor apple generic", true},
        {"identifier \"com.example.tool\"", true},
        {"identifier com.example.tool", true},
        {"identifier \"com.example.tool.other\"", false},
        {"identifier \"com.example\"", false},
        {"certificate leaf[field.1.2.840.113635.100.6.1.13]", true},
        {"certificate 0[field.1.2.840.113635.100.6.1.13]", true},
        {"certificate leaf[field.1.2.840.113635.100.6.1.12]", false},
        {"certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */", true},
        {"certificate leaf[field.1.2.840.113635.100.6.2.6]", false},
        {"certificate root[field.9.9.9]", true},
        {"certificate 2[field.9.9.9]", true},
        {"certificate 3[field.9.9.9]", false},
        {"certificate leaf[subject.OU] = AB12CD34EF", true},
        {"certificate leaf[subject.OU] = \"AB12CD34EF\"", true},
        {"certificate leaf[subject.OU] = OTHERUNIT0", true},
        {"certificate leaf[subject.OU] = ab12cd34ef", false},
        {"certificate 1[subject.OU] = AB12CD34EF", false},
        {"certificate leaf[subject.CN] exists", true},
        {"certificate leaf[subject.O]", false},
        {"entitlement[\"com.example.present\"] exists", true},
        {"! entitlement[\"com.example.present\"]", false},
        {"! entitlement[\"com.example.absent\"] /* exists */", true},
        {"identifier a or identifier com.example.tool", true},
        {"identifier a or identifier com.example.tool and identifier b", false},
        {"(identifier a or identifier com.example.tool) and anchor apple generic", true},
        {"identifier com.example.tool or identifier a and identifier b", true},
        {"!(identifier a or identifier b)", true},
        {"! ! identifier com.example.tool", true},
    };
    // Each text is parsed and evaluated on its own, and a mismatch reports the text.
    auto s = signature();
    for (const auto& c : cases)
        EXPECT_EQ(Requirement::parse(c.text).isSatisfiedBy(s), c.expected) << c.text;
}

} // namespace
} // namespace platform::codesign
