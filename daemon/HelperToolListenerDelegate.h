#pragma once

#include "daemon/HelperTool.h"

#include "platform/xpc/ListenerDelegate.h"

namespace qvdaemon {

/// Accepts every connection whose peer is the correctly signed installer application, each with an
/// executor of its own, and records who was served and who was refused.
class HelperTool::ListenerDelegate final : public platform::xpc::ListenerDelegate {
public:
    bool shouldAcceptNewConnection(const std::shared_ptr<platform::xpc::Connection>& connection) override;
    void peerRefused(const platform::xpc::PeerDescription& peer, const platform::Error& reason) override;
};

} // namespace qvdaemon
