/*
 * Composes code-signing requirement text for the installer application and daemon, and applies it
 * to connections. Each requirement joins its clauses with " and ". The clauses are an Apple
 * anchor, the exact identifier, two certificate fields chosen by build type, the build's team as
 * the leaf's organisational unit, then entitlement exclusions. Production adds one exclusion,
 * giving eight clauses against development's seven.
 */
#include "security/QVSAXPCTrustedExecutables.h"

#include "platform/xpc/Connection.h"

#include "qv/BuildSettings.h"

#include <vector>

namespace security {

namespace {

std::string requirement(const std::string& identifier, QVSAXPCTrustedExecutables::BuildType buildType)
{
    const bool production = buildType == QVSAXPCTrustedExecutables::BuildType::production;
    std::vector<std::string> clauses{
        "anchor apple generic",
        "identifier \"" + identifier + "\"",
        production ? "certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
                   : "certificate 1[field.1.2.840.113635.100.6.2.1] /* exists */",
        production ? "certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
                   : "certificate leaf[field.1.2.840.113635.100.6.1.12] /* exists */",
        std::string("certificate leaf[subject.OU] = ") + qv::build::teamIdentifier,
    };
    // A production build must not be open to a debugger.
    if (production)
        clauses.emplace_back("! entitlement[\"com.apple.security.get-task-allow\"] /* exists */");
    // These two exclusions apply to both build types.
    clauses.emplace_back("! entitlement[\"com.apple.security.cs.disable-library-validation\"] /* exists */");
    clauses.emplace_back("! entitlement[\"com.apple.security.cs.allow-dyld-environment-variables\"] /* exists */");

    std::string text;
    // Puts " and " only between clauses, e.g. clauses a, b, c give "a and b and c" with no leading
    // separator.
    for (const auto& clause : clauses)
        text += (text.empty() ? "" : " and ") + clause;
    return text;
}

} // namespace

QVSAXPCTrustedExecutables QVSAXPCTrustedExecutables::installerApp(BuildType buildType)
{
    return QVSAXPCTrustedExecutables(requirement("com.quorvel.QVInstallerApp", buildType));
}

QVSAXPCTrustedExecutables QVSAXPCTrustedExecutables::installerDaemon(BuildType buildType)
{
    return QVSAXPCTrustedExecutables(requirement("com.quorvel.QVInstallerApp.qvinstallerd", buildType));
}

void setCodeSigningRequirement(platform::xpc::Connection& connection, const QVSAXPCTrustedExecutables& trustedExecutables)
{
    connection.setCodeSigningRequirement(trustedExecutables.codeRequirementString());
}

} // namespace security
