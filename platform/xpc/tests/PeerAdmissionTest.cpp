#include "TestRoot.h"

#include "platform/testsupport/ChildProcess.h"
#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/PeerAdmission.h"
#include "platform/xpc/ServiceAddress.h"
#include "platform/xpc/UnixSocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace platform::xpc {
namespace {

using platform::testing::ChildProcess;
using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.admission";

/// A test program connected to a socket of this test and accepted, as a listener accepts its peers.
class AcceptedProgram {
public:
    /// `awaitReady`: the program says "ready" once it runs the image to be pinned.
    AcceptedProgram(const std::vector<std::string>& arguments, bool awaitReady)
        : listening_(listenOnUnixSocket(socketPath(serviceName, ServiceDomain::user).string())), process_(arguments),
          socket_(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC))
    {
        if (awaitReady) {
            EXPECT_EQ(process_.readLine(), "ready");
        }
    }

    int socket() const { return socket_.get(); }
    ChildProcess& process() { return process_; }

    /// The admission of this peer, pinned (or not, as when pinning failed) as the listener pins it.
    PeerAdmission admission(bool pinned = true) const
    {
        std::optional<PinnedProcess> process;
        if (pinned)
            process = PinnedProcess::ofSocketPeer(socket_.get());
        return PeerAdmission(std::move(process), process_.pid(), ::getuid(), {});
    }

private:
    TestRoot root_;
    posix::UniqueFd listening_;
    ChildProcess process_;
    posix::UniqueFd socket_;
};

std::vector<std::string> client(const std::string& program)
{
    return {TestRoot::program(program).string(), "client", serviceName, "0", "echo:reply:", "hello"};
}

struct AdmissionCase {
    const char* name;
    std::vector<std::string> peer;
    /// The peer announces when it runs the image to be pinned.
    bool awaitReady = false;
    bool pinned = true;
    /// Checked when the peer connects (the listener's) and when the connection is resumed (its own).
    bool listenerRequirement = false;
    bool connectionRequirement = false;
    /// Nothing: admitted; otherwise part of the refusal's reason ("" for any).
    std::optional<std::string> refusal;
};

class PeerAdmissionTest : public ::testing::TestWithParam<AdmissionCase> {};

TEST_P(PeerAdmissionTest, AdmitsOrRefusesThePeer)
{
    const AdmissionCase& row = GetParam();
    AcceptedProgram peer(row.peer, row.awaitReady);
    PeerAdmission admission = peer.admission(row.pinned);

    std::optional<platform::Error> refusal;
    if (row.listenerRequirement)
        refusal = admission.verify(TestRoot::peerRequirement());
    if (!refusal) {
        std::optional<std::string> requirement;
        if (row.connectionRequirement)
            requirement = TestRoot::peerRequirement();
        refusal = admission.admitLink(peer.socket(), requirement);
    }

    ASSERT_EQ(refusal.has_value(), row.refusal.has_value()) << (refusal ? refusal->description() : "admitted");
    if (refusal) {
        EXPECT_EQ(refusal->code(), connectionCodeSigningRequirementFailureCode);
        EXPECT_NE(refusal->description().find(*row.refusal), std::string::npos) << refusal->description();
    }
    peer.process().kill();
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerAdmissionTest,
    ::testing::Values(
        AdmissionCase{"signedPeer", client("xpc_test_peer"), false, true, true, false, std::nullopt},
        AdmissionCase{"signedPeerMeetingBothRequirements", client("xpc_test_peer"), false, true, true, true, std::nullopt},
        AdmissionCase{"noRequirement", client("xpc_test_peer_unsigned"), false, true, false, false, std::nullopt},
        AdmissionCase{"unsignedPeer", client("xpc_test_peer_unsigned"), false, true, true, false, ""},
        AdmissionCase{"otherIdentifierAtLink", client("xpc_test_peer_other_identifier"), false, true, false, true, ""},
        AdmissionCase{"notPinned", client("xpc_test_peer"), false, false, true, false, "could not be examined"},
        // The connecting process wrote, then exec'd the signed image: the bytes are not the image's.
        AdmissionCase{"wroteBeforeItsExec",
                      {TestRoot::program("xpc_test_peer_unsigned").string(), "hand-off", serviceName, "write-first",
                       TestRoot::program("xpc_test_peer").string()},
                      true, true, true, false, "sent before it was admitted"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PeerAdmissionReadTest, AVerifiedPeerIsCheckedOnceAfterEachRead)
{
    AcceptedProgram peer(client("xpc_test_peer"), false);
    PeerAdmission admission = peer.admission();
    ASSERT_FALSE(admission.verify(TestRoot::peerRequirement()));
    admission.readArrived();
    EXPECT_FALSE(admission.checkBeforeMessages());

    peer.process().kill();
    EXPECT_FALSE(admission.checkBeforeMessages()) << "what the read held was sent before the check";
    admission.readArrived();
    const auto refusal = admission.checkBeforeMessages();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code(), connectionCodeSigningRequirementFailureCode);
    EXPECT_NE(refusal->description().find("no longer runs"), std::string::npos) << refusal->description();
}

TEST(PeerAdmissionReadTest, APeerVerifiedAgainstNothingIsNotChecked)
{
    AcceptedProgram peer(client("xpc_test_peer"), false);
    PeerAdmission admission = peer.admission();
    peer.process().kill();
    admission.readArrived();
    EXPECT_FALSE(admission.checkBeforeMessages());
}

} // namespace
} // namespace platform::xpc
