/*
 * Checks how socketPath turns a service name and domain into a socket file under the test root,
 * and which names and settings it refuses with platform::Error.
 */
#include "platform/xpc/ServiceAddress.h"

#include "platform/foundation/Error.h"

#include "TestRoot.h"

#include <gtest/gtest.h>

namespace platform::xpc {
namespace {

TEST(ServiceAddressTest, ADomainMapsAServiceToItsSocket)
{
    testing::TestRoot root;
    EXPECT_EQ(socketPath("com.example.service", domainForOptions(connectionPrivileged)),
              root.path() / "run/com.example.service.sock");
    EXPECT_EQ(socketPath("com.example.service", domainForOptions(0)), root.runtimeFolder() / "com.example.service.sock");
}

TEST(ServiceAddressTest, NamesThatAreNotOneFileNameAreRefused)
{
    testing::TestRoot root;
    // The three-character string keeps its embedded NUL, which the C-string constructor would stop
    // at.
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../etc/passwd", "a/b", std::string("a\0b", 3),
                                                          std::string(120, 'x')})
        EXPECT_THROW(socketPath(name, ServiceDomain::system), platform::Error) << name;
}

TEST(ServiceAddressTest, TheUserDomainNeedsARuntimeFolder)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    // No TestRoot sets the variable in this test, so the user domain has no runtime folder to hold
    // the socket.
    EXPECT_THROW(socketPath("com.example.service", ServiceDomain::user), platform::Error);
}

} // namespace
} // namespace platform::xpc
