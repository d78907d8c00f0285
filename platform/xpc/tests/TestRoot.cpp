/*
 * Builds a temporary platform root for a test: a folder that stands in for "/", holding the
 * build's trusted anchors and a private runtime folder. Both are exported through environment
 * variables that the destructor clears. The file also locates built test programs and spells out
 * the signing requirement for the test peer.
 */
#include "TestRoot.h"

#include "TestProtocol.h"

#include "platform/testsupport/BuildFolder.h"
#include "qv/BuildSettings.h"

#include <sys/stat.h>

#include <cstdlib>

namespace platform::xpc::testing {

using platform::testing::buildFolder;

TestRoot::TestRoot()
{
    // The folder itself stands for "/" and must look like it: root's, writable by no one else.
    ::chmod(path().c_str(), 0755);
    std::filesystem::create_directories(path() / "Library/Security");
    std::filesystem::copy_file(buildFolder() / "codesign/QVTrustedAnchors.pem",
                               path() / "Library/Security/QVTrustedAnchors.pem");
    // Mode 0700 keeps the runtime folder private to its owner, as a user runtime folder must be.
    std::filesystem::create_directories(runtimeFolder());
    ::chmod(runtimeFolder().c_str(), 0700);
    ::setenv("QV_PLATFORM_ROOT", path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder().c_str(), 1);
}

// Removes the variables instead of restoring earlier values, so a later test has neither unless it
// builds its own root.
TestRoot::~TestRoot()
{
    ::unsetenv("QV_PLATFORM_ROOT");
    ::unsetenv("XDG_RUNTIME_DIR");
}

std::filesystem::path TestRoot::program(const std::string& name)
{
    return buildFolder() / "platform/xpc/tests" / name;
}

std::string TestRoot::peerRequirement()
{
    return std::string("anchor apple generic and identifier \"") + testPeerIdentifier
           + "\" and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
             " and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
             " and certificate leaf[subject.OU] = "
           + qv::build::teamIdentifier
           + " and ! entitlement[\"com.apple.security.get-task-allow\"] /* exists */"
             " and ! entitlement[\"com.apple.security.cs.disable-library-validation\"] /* exists */"
             " and ! entitlement[\"com.apple.security.cs.allow-dyld-environment-variables\"] /* exists */";
}

} // namespace platform::xpc::testing
