#pragma once

#include "platform/codesign/Signer.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace platform::codesign::testing {

/// A temporary platform root that trusts the build's anchors, and signed copies of the sample program.
class SigningTestbed {
public:
    SigningTestbed();
    ~SigningTestbed();

    /// `<build>/codesign/identities/<name>`: developer-id, development, other-team, untrusted.
    static std::filesystem::path identityFolder(const std::string& name);
    static SigningIdentity identity(const std::filesystem::path& folder);

    const std::filesystem::path& root() const { return folder_.path(); }
    /// A fresh unsigned copy of the sample program.
    std::filesystem::path copyOfSample(const std::string& name) const;
    /// A copy of the sample program signed with the runtime flag.
    std::filesystem::path signedSample(const std::string& name, const std::filesystem::path& identityFolder,
                                       const std::string& identifier,
                                       const nlohmann::json& entitlements = nlohmann::json::object()) const;

private:
    platform::testing::TemporaryFolder folder_;
};

/// Runs a program without a shell; its exit status and standard output.
struct ProgramResult {
    int status;
    std::string output;
};
ProgramResult runProgram(const std::vector<std::string>& arguments);

} // namespace platform::codesign::testing
