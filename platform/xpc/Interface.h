#pragma once

#include "platform/xpc/ProtocolDeclaration.h"

#include <string_view>

namespace platform::xpc {

/// The messages one side of a connection accepts or sends, built from a protocol.
class Interface {
public:
    static Interface withProtocol(ProtocolDeclaration declaration);

    const std::string& protocolName() const { return declaration_.name; }

    /// The method for `selector`, or null when the protocol has none.
    const MethodSignature* method(std::string_view selector) const;

    /// True when `arguments` has the count and kinds of `kinds`.
    static bool matches(const std::vector<ValueKind>& kinds, const Arguments& arguments);

private:
    explicit Interface(ProtocolDeclaration declaration) : declaration_(std::move(declaration)) {}

    ProtocolDeclaration declaration_;
};

} // namespace platform::xpc
