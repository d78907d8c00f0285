#pragma once

#include "daemon/HelperTool.h"

#include "platform/xpc/ListenerDelegate.h"

namespace qvdaemon {

/// Accepts every connection whose peer is the correctly signed installer application, each with an
/// executor of its own.
class HelperTool::ListenerDelegate final : public platform::xpc::ListenerDelegate {
public:
    bool shouldAcceptNewConnection(const std::shared_ptr<platform::xpc::Connection>& connection) override;
};

} // namespace qvdaemon
