/*
 * Builds the requirement strings the product's components demand of one another, so parser and
 * verifier tests use the exact texts. The team identifier comes from the build settings. The
 * development form names different marker OIDs for certificate 1 and the leaf, and it does not
 * exclude the first entitlement that the production form excludes.
 */
#pragma once

#include "qv/BuildSettings.h"

#include <string>

namespace platform::codesign::testing {

// The requirement texts the application and the daemon demand of each other, as the product writes them.
inline constexpr const char* applicationIdentifier = "com.quorvel.QVInstallerApp";
inline constexpr const char* daemonIdentifier = "com.quorvel.QVInstallerApp.qvinstallerd";

inline std::string productionRequirement(const std::string& identifier)
{
    return "anchor apple generic and identifier \"" + identifier + "\""
        " and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
        " and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
        " and certificate leaf[subject.OU] = " + std::string(qv::build::teamIdentifier) +
        " and ! entitlement[\"com.apple.security.get-task-allow\"] /* exists */"
        " and ! entitlement[\"com.apple.security.cs.disable-library-validation\"] /* exists */"
        " and ! entitlement[\"com.apple.security.cs.allow-dyld-environment-variables\"] /* exists */";
}

inline std::string developmentRequirement(const std::string& identifier)
{
    return "anchor apple generic and identifier \"" + identifier + "\""
        " and certificate 1[field.1.2.840.113635.100.6.2.1] /* exists */"
        " and certificate leaf[field.1.2.840.113635.100.6.1.12] /* exists */"
        " and certificate leaf[subject.OU] = " + std::string(qv::build::teamIdentifier) +
        " and ! entitlement[\"com.apple.security.cs.disable-library-validation\"] /* exists */"
        " and ! entitlement[\"com.apple.security.cs.allow-dyld-environment-variables\"] /* exists */";
}

/// The form without comments and with one trailing blank that a bundle lists its authorised clients in.
inline std::string authorizedClientsRequirement()
{
    // Kept byte for byte, including the final blank, so the parser is shown to accept this form
    // too.
    return "anchor apple generic and identifier \"com.quorvel.QVInstallerApp\""
        " and certificate 1[field.1.2.840.113635.100.6.2.6]"
        " and certificate leaf[field.1.2.840.113635.100.6.1.13]"
        " and certificate leaf[subject.OU] = " + std::string(qv::build::teamIdentifier) +
        " and ! entitlement[\"com.apple.security.get-task-allow\"]"
        " and ! entitlement[\"com.apple.security.cs.disable-library-validation\"]"
        " and ! entitlement[\"com.apple.security.cs.allow-dyld-environment-variables\"] ";
}

} // namespace platform::codesign::testing
