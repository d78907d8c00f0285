#pragma once

#include <string>

namespace platform::xpc {
class Connection;
}

namespace security {

/// One code-signing requirement that the process on the other end of a connection must satisfy.
class QVSAXPCTrustedExecutables {
public:
    /// Which form of a requirement a constructor returns.
    enum class BuildType { development, production };

    explicit QVSAXPCTrustedExecutables(std::string codeRequirementString)
        : codeRequirementString_(std::move(codeRequirementString))
    {
    }

    /// The requirement that the installer application satisfies.
    static QVSAXPCTrustedExecutables installerApp(BuildType buildType);
    /// The requirement that the installer daemon satisfies.
    static QVSAXPCTrustedExecutables installerDaemon(BuildType buildType);

    const std::string& codeRequirementString() const { return codeRequirementString_; }

    friend bool operator==(const QVSAXPCTrustedExecutables&, const QVSAXPCTrustedExecutables&) = default;

private:
    std::string codeRequirementString_;
};

/// Makes `connection` demand `trustedExecutables` of its peer; call it before resuming the connection.
void setCodeSigningRequirement(platform::xpc::Connection& connection, const QVSAXPCTrustedExecutables& trustedExecutables);

} // namespace security
