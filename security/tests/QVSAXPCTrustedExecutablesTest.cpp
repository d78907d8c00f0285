/*
 * Checks the requirement text for the application and daemon in both build types against strings
 * written out in full. It then counts clauses as a second check. The expected strings are spelled
 * independently of the joining loop, so a change in clause order, separator or wording shows up as
 * a mismatch.
 */
#include "security/QVSAXPCTrustedExecutables.h"

#include "qv/BuildSettings.h"

#include <gtest/gtest.h>

namespace security {
namespace {

using BuildType = QVSAXPCTrustedExecutables::BuildType;

// Eight clauses; the get-task-allow exclusion sits between the team clause and the two exclusions
// shared with development.
std::string production(const std::string& identifier)
{
    return "anchor apple generic and identifier \"" + identifier
           + "\" and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
             " and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
             " and certificate leaf[subject.OU] = "
           + qv::build::teamIdentifier
           + " and ! entitlement[\"com.apple.security.get-task-allow\"] /* exists */"
             " and ! entitlement[\"com.apple.security.cs.disable-library-validation\"] /* exists */"
             " and ! entitlement[\"com.apple.security.cs.allow-dyld-environment-variables\"] /* exists */";
}

// Seven clauses: the production form's other certificate fields are swapped for these, and there
// is no get-task-allow exclusion.
std::string development(const std::string& identifier)
{
    return "anchor apple generic and identifier \"" + identifier
           + "\" and certificate 1[field.1.2.840.113635.100.6.2.1] /* exists */"
             " and certificate leaf[field.1.2.840.113635.100.6.1.12] /* exists */"
             " and certificate leaf[subject.OU] = "
           + qv::build::teamIdentifier
           + " and ! entitlement[\"com.apple.security.cs.disable-library-validation\"] /* exists */"
             " and ! entitlement[\"com.apple.security.cs.allow-dyld-environment-variables\"] /* exists */";
}

// Both identifiers in both forms, four cases in all, so neither factory can swap an identifier or
// ignore the build type.
TEST(QVSAXPCTrustedExecutablesTest, EachExecutableHasItsRequirementInBothForms)
{
    const std::string app = "com.quorvel.QVInstallerApp";
    const std::string daemon = "com.quorvel.QVInstallerApp.qvinstallerd";
    const std::vector<std::pair<QVSAXPCTrustedExecutables, std::string>> cases = {
        {QVSAXPCTrustedExecutables::installerApp(BuildType::production), production(app)},
        {QVSAXPCTrustedExecutables::installerApp(BuildType::development), development(app)},
        {QVSAXPCTrustedExecutables::installerDaemon(BuildType::production), production(daemon)},
        {QVSAXPCTrustedExecutables::installerDaemon(BuildType::development), development(daemon)},
    };
    for (const auto& [trusted, expected] : cases)
        EXPECT_EQ(trusted.codeRequirementString(), expected);
}

TEST(QVSAXPCTrustedExecutablesTest, TheProductionFormHasEightClausesAndTheDevelopmentFormSeven)
{
    auto clauses = [](const std::string& text) {
        std::size_t count = 1;
        // Counts occurrences of " and " and adds one, e.g. 7 separators give 8 clauses; the count
        // is right only while no clause itself contains " and ".
        for (auto at = text.find(" and "); at != std::string::npos; at = text.find(" and ", at + 1))
            ++count;
        return count;
    };
    // Only the daemon is counted, because the application's requirement differs from it only in
    // the identifier.
    EXPECT_EQ(clauses(QVSAXPCTrustedExecutables::installerDaemon(BuildType::production).codeRequirementString()), 8u);
    EXPECT_EQ(clauses(QVSAXPCTrustedExecutables::installerDaemon(BuildType::development).codeRequirementString()), 7u);
}

} // namespace
} // namespace security
