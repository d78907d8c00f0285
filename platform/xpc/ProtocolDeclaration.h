#pragma once

#include "platform/xpc/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::xpc {

/// One method of a protocol: its selector, the kinds of its arguments and, when it takes a reply
/// block, the kinds of the reply's arguments.
struct MethodSignature {
    std::string selector;
    std::vector<ValueKind> arguments;
    std::optional<std::vector<ValueKind>> reply;
};

/// A protocol as both sides declare it, the source of an interface.
struct ProtocolDeclaration {
    std::string name;
    std::vector<MethodSignature> methods;
};

} // namespace platform::xpc
