#pragma once

#include "platform/testsupport/TemporaryFolder.h"

#include <filesystem>
#include <string>

namespace platform::xpc::testing {

/// A temporary platform root that trusts the build's signing anchors, with a private runtime folder;
/// both are put into the environment, which child processes inherit.
class TestRoot {
public:
    TestRoot();
    ~TestRoot();

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path runtimeFolder() const { return folder_ / "xdg"; }

    /// A built test program: `<build>/platform/xpc/tests/<name>`.
    static std::filesystem::path program(const std::string& name);
    /// The production-form requirement for the test peer's identifier and the build's team.
    static std::string peerRequirement();

private:
    platform::testing::TemporaryFolder folder_;
};

} // namespace platform::xpc::testing
