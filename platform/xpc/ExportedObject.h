#pragma once

#include "platform/xpc/Reply.h"
#include "platform/xpc/Value.h"

#include <string>

namespace platform::xpc {

/// The object a connection exports: it receives the peer's messages of the exported interface.
class ExportedObject {
public:
    virtual ~ExportedObject() = default;

    /// Handles one message whose selector and arguments match the exported interface, on the
    /// connection's queue; `reply` answers it when the method takes a reply block.
    virtual void invoke(const std::string& selector, const Arguments& arguments, Reply reply) = 0;
};

} // namespace platform::xpc
