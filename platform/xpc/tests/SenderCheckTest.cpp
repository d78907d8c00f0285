#include "TestRoot.h"

#include "platform/testsupport/ChildProcess.h"
#include "platform/xpc/ServiceAddress.h"
#include "platform/xpc/UnixSocket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform::xpc {
namespace {

using platform::testing::ChildProcess;
using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.handoff";

/// A process connects to a service that is not accepting yet (as with a service started on demand),
/// lets another process speak on the socket, and execs the correctly signed peer, so that the process
/// the service pins and verifies is the signed one. Whatever the other process sent must get nothing
/// through.
class SenderCheckTest : public ::testing::TestWithParam<std::pair<const char*, std::vector<std::string>>> {};

TEST_P(SenderCheckTest, OnlyTheVerifiedProcessIsHeardOnItsConnection)
{
    TestRoot root;
    posix::UniqueFd listening = listenOnUnixSocket(socketPath(serviceName, ServiceDomain::user).string());

    ChildProcess attacker({TestRoot::program("xpc_test_peer_unsigned").string(), "hand-off", serviceName,
                           GetParam().first, TestRoot::program("xpc_test_peer").string()});
    ASSERT_EQ(attacker.readLine(), "ready") << "the signed image runs in the process that connected";

    ChildProcess service({"/bin/sh", "-c", "LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" \"$@\"",
                          TestRoot::program("xpc_test_peer").string(), "service", serviceName, "user",
                          TestRoot::peerRequirement()},
                         ChildProcess::Options{{}, listening.get()});
    listening.reset();
    ASSERT_EQ(service.readLine(), "ready");

    std::vector<std::string> heard;
    for (std::size_t i = 0; i < GetParam().second.size(); ++i)
        heard.push_back(attacker.readLine().value_or("(nothing)"));
    EXPECT_EQ(heard, GetParam().second);
    EXPECT_EQ(attacker.finish(), 0);
    EXPECT_EQ(service.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    HandOffs, SenderCheckTest,
    ::testing::Values(
        // The child is welcomed (the signed parent is verified), then refused when it speaks itself.
        std::make_pair("fork", std::vector<std::string>{"child welcome", "child refused 4102"}),
        std::make_pair("pass", std::vector<std::string>{"child welcome", "child refused 4102"}),
        // What the connecting process wrote before its exec was not written by the verified image.
        std::make_pair("write-first", std::vector<std::string>{"child refused 4102"})),
    [](const auto& variant) { return std::string(variant.param.first == std::string("write-first") ? "writeFirst" : variant.param.first); });

} // namespace
} // namespace platform::xpc
