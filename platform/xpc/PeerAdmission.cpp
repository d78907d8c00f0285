#include "platform/xpc/PeerAdmission.h"

#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/PeerTrust.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>

namespace platform::xpc {

PeerAdmission::PeerAdmission(std::optional<PinnedProcess> process, pid_t pid, uid_t uid,
                             std::weak_ptr<ListenerDelegate> delegate)
    : process_(std::move(process)), pid_(pid), uid_(uid), delegate_(std::move(delegate))
{
}

std::optional<platform::Error> PeerAdmission::verify(const std::string& requirement)
{
    try {
        if (!process_)
            throw codeSigningRequirementFailure("the peer's process could not be examined");
        requireProcessSatisfies(*process_, requirement);
        runtimeCheck_.requireAtVerification(*process_);
    } catch (const platform::Error& error) {
        return error.domain() == connectionErrorDomain ? error : codeSigningRequirementFailure(error.description());
    }
    verifiedRequirement_ = requirement;
    return std::nullopt;
}

std::optional<platform::Error> PeerAdmission::admitLink(int socket, const std::optional<std::string>& requirement)
{
    if (requirement && requirement != verifiedRequirement_) {
        if (auto refusal = verify(*requirement))
            return refusal;
    }
    int waiting = 0;
    if (verifiedRequirement_ && (::ioctl(socket, FIONREAD, &waiting) != 0 || waiting != 0))
        return codeSigningRequirementFailure("the peer sent before it was admitted");
    return std::nullopt;
}

PeerAdmission::Received PeerAdmission::receive(int socket, std::uint8_t* buffer, std::size_t size)
{
    if (!verifiedRequirement_)
        return {::recv(socket, buffer, size, MSG_DONTWAIT), std::nullopt};
    // With SO_PASSCRED each read holds the bytes of one sender only, and says who it was.
    iovec vector{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t count = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (count <= 0)
        return {count, std::nullopt};
    pid_t sender = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS) {
            ucred credentials{};
            std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
            sender = credentials.pid;
        }
    }
    // The pid names the pinned process only while that process lives; once it has exited the number
    // may belong to another. That it lived at this read is proved by the check before the frame is
    // handled, which finds the pinned process still running its executable: an exited process has no
    // executable, and nothing of a read is acted on before the frame it completes passes that check.
    if (sender != process_->pid())
        return {-1, codeSigningRequirementFailure("process " + std::to_string(sender)
                                                  + " sent on the connection of the verified process "
                                                  + std::to_string(process_->pid()))};
    return {count, std::nullopt};
}

std::optional<platform::Error> PeerAdmission::checkBeforeMessages()
{
    if (checkedSinceRead_)
        return std::nullopt;
    if (process_ && verifiedRequirement_) {
        try {
            if (!process_->runsPinnedExecutable())
                throw codeSigningRequirementFailure("the peer no longer runs the executable it was verified by");
            runtimeCheck_.requireBeforeMessage(*process_);
        } catch (const platform::Error& error) {
            return error;
        }
    }
    checkedSinceRead_ = true;
    return std::nullopt;
}

std::vector<std::uint8_t> PeerAdmission::refuse(const platform::Error& error) const
{
    return refusal(delegate_, PeerDescription{pid_, uid_, process_ ? process_->executablePath() : std::string()}, error);
}

std::vector<std::uint8_t> PeerAdmission::refusal(const std::weak_ptr<ListenerDelegate>& delegate,
                                                 const PeerDescription& peer, const platform::Error& error)
{
    if (const auto decider = delegate.lock())
        decider->peerRefused(peer, error);
    return encodeFrame(Frame{FrameType::refusal, {}, 0, {Value(error)}});
}

} // namespace platform::xpc
