/*
 * Checks that a listener enforces a code-signing requirement on its clients, and that a client
 * enforces one on a service it connects to. Each test runs the test peer, or variants of it built
 * with other signatures, in a ChildProcess and compares the lines it prints. The in-process
 * service records through a RecordingDelegate how many messages reached it, which must stay zero
 * for refused peers.
 */
#include "platform/testsupport/ChildProcess.h"
#include "TestClient.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace platform::xpc {
namespace {

using platform::testing::ChildProcess;
using testing::TestClient;
using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.guarded";

std::vector<std::string> runClient(const std::filesystem::path& program, const std::string& name = serviceName)
{
    // Runs the peer in client mode against `name`, sending echo:reply: with "hello". Its printed
    // lines are the result, and finish reaps it before returning.
    ChildProcess client({program.string(), "client", name, "0", "echo:reply:", "hello"});
    auto lines = client.readAllLines();
    client.finish();
    return lines;
}

/// A copy of the correctly signed peer with one byte of its program changed: a letter of its usage
/// text, so that the copy still runs.
std::filesystem::path tamperedPeer(const TestRoot& root)
{
    const auto copy = root.path() / "tampered-peer";
    std::filesystem::copy_file(TestRoot::program("xpc_test_peer"), copy);
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    // The whole program is read to find the offset of the text. Opening with in and out together
    // does not truncate, so the write below changes one byte in place.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto offset = bytes.find("usage: see the top");
    EXPECT_NE(offset, std::string::npos);
    file.seekp(static_cast<std::streamoff>(offset));
    // The 'u' becomes 'U', so the length stays the same but the bytes differ from what was signed.
    file.put('U');
    return copy;
}

class CodeSigningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The delegate and the requirement are set before resume.
        listener.setDelegate(delegate);
        listener.setConnectionCodeSigningRequirement(TestRoot::peerRequirement());
        listener.resume();
    }

    // Members are built in declaration order, so root exists before the listener and outlives it.
    TestRoot root;
    std::shared_ptr<testing::RecordingDelegate> delegate = std::make_shared<testing::RecordingDelegate>();
    Listener listener{serviceName, ServiceDomain::user};
};

TEST_F(CodeSigningTest, ACorrectlySignedClientIsServed)
{
    EXPECT_EQ(runClient(TestRoot::program("xpc_test_peer")), std::vector<std::string>{"reply hello"});
    EXPECT_EQ(delegate->service->received, 1);
}

TEST_F(CodeSigningTest, AWronglySignedClientGetsNoMessageThrough)
{
    const std::vector<std::pair<std::string, std::filesystem::path>> variants = {
        {"unsigned", TestRoot::program("xpc_test_peer_unsigned")},
        {"untrusted chain", TestRoot::program("xpc_test_peer_untrusted")},
        {"other identifier", TestRoot::program("xpc_test_peer_other_identifier")},
        {"other team", TestRoot::program("xpc_test_peer_other_team")},
        {"development markers", TestRoot::program("xpc_test_peer_development")},
        {"get-task-allow", TestRoot::program("xpc_test_peer_get_task_allow")},
        {"library validation off", TestRoot::program("xpc_test_peer_library_validation")},
        {"loader environment allowed", TestRoot::program("xpc_test_peer_dyld_environment")},
        {"changed after signing", tamperedPeer(root)},
    };
    for (const auto& [name, program] : variants) {
        // Every variant, whatever its defect, must end the same way: an error line, then
        // invalidation, and no reply line.
        EXPECT_EQ(runClient(program), (std::vector<std::string>{"error NSCocoaErrorDomain 4102", "invalidated"})) << name;
    }
    // No message from any variant reached the service, and the delegate logged no accepted
    // connection.
    EXPECT_EQ(delegate->service->received, 0);
    EXPECT_EQ(delegate->log->count("accepted"), 0);
}

TEST_F(CodeSigningTest, ARequirementSetOnTheAcceptedConnectionIsEnforcedToo)
{
    // This listener sets no requirement of its own; here the requirement is carried by the
    // delegate.
    Listener open{"com.quorvel.test.open", ServiceDomain::user};
    auto guarding = std::make_shared<testing::RecordingDelegate>();
    guarding->requirement = TestRoot::peerRequirement();
    open.setDelegate(guarding);
    open.resume();

    EXPECT_EQ(runClient(TestRoot::program("xpc_test_peer"), open.serviceName()), std::vector<std::string>{"reply hello"});
    EXPECT_EQ(runClient(TestRoot::program("xpc_test_peer_other_team"), open.serviceName()),
              (std::vector<std::string>{"error NSCocoaErrorDomain 4102", "invalidated"}));
    // Only the correctly signed client's single message got through.
    EXPECT_EQ(guarding->service->received, 1);
}

TEST_F(CodeSigningTest, AClientThatExecsAnotherImageGetsNoFurtherMessageThrough)
{
    ChildProcess client({TestRoot::program("xpc_test_peer").string(), "exec-client", serviceName,
                         TestRoot::program("xpc_test_peer_unsigned").string()});
    // The expected lines show one reply before the exec and a refusal after it, and the service
    // counts only that first message.
    EXPECT_EQ(client.readAllLines(), (std::vector<std::string>{"welcome", "reply before", "refused 4102"}));
    EXPECT_EQ(client.finish(), 0);
    EXPECT_EQ(delegate->service->received, 1);
}

TEST(ServiceVerificationTest, AClientDemandsTheRequirementOfAnUnprivilegedService)
{
    TestRoot root;
    // Here the roles are reversed: the service is the child, and the in-process client sets the
    // requirement on its own connection.
    for (const auto& [program, expected] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"xpc_test_peer", {"echo hello"}},
             {"xpc_test_peer_other_identifier", {"error 4102", "invalidated"}},
         }) {
        SCOPED_TRACE(program);
        ChildProcess service({TestRoot::program(program).string(), "service", serviceName, "user"});
        ASSERT_EQ(service.readLine(), "ready");

        TestClient client(serviceName);
        client.connection->setCodeSigningRequirement(TestRoot::peerRequirement());
        client.connection->resume();
        client.call("echo:reply:", {Value("hello")}, "echo");
        // Waits for as many events as expected, so a refused service is checked by its error and
        // invalidation rather than by a reply.
        ASSERT_TRUE(client.log->waitUntil([&](const auto& events) { return events.size() == expected.size(); }));
        EXPECT_EQ(client.log->events(), expected);
        // Either way, the service exits with status 0 once finish closes its input.
        EXPECT_EQ(service.finish(), 0);
    }
}

} // namespace
} // namespace platform::xpc
