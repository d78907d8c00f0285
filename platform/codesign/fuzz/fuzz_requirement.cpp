// Feeds arbitrary text to the requirement parser and evaluates whatever parses.
#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/Requirement.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace platform::codesign;

namespace {
// Holds one leaf and one anchor, with an identifier, an entitlement, subject fields and marker
// OIDs, so parsed requirements can reach each kind of clause with something to match.
VerifiedSignature sampleSignature()
{
    VerifiedSignature signature;
    signature.codeDirectory.identifier = "com.example.tool";
    signature.codeDirectory.entitlements = {{"com.example.key", true}};
    CertificateInfo leaf;
    leaf.subjectFields = {{"OU", "AB12CD34EF"}, {"CN", "Example"}};
    leaf.extensionOids = {"1.2.840.113635.100.6.1.13"};
    CertificateInfo anchor;
    anchor.extensionOids = {"1.2.840.113635.100.6.2.6"};
    signature.chain = {leaf, anchor};
    return signature;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once and shared across every input.
    static const VerifiedSignature signature = sampleSignature();
    try {
        // Only CodeSigningError is swallowed, so any other exception reaches the fuzzer as a
        // finding.
        Requirement::parse(std::string_view(reinterpret_cast<const char*>(data), size)).isSatisfiedBy(signature);
    } catch (const CodeSigningError&) {
    }
    return 0;
}
