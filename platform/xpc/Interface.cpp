/*
 * Builds an interface from a protocol declaration after rejecting duplicate selectors. It then
 * answers method lookups and argument checks by linear search over the declared methods.
 */
#include "platform/xpc/Interface.h"

#include <algorithm>
#include <stdexcept>

namespace platform::xpc {

Interface Interface::withProtocol(ProtocolDeclaration declaration)
{
    // Each method is compared with every later one, so the cost is quadratic in the method count.
    // The first duplicate found is named in the exception.
    for (auto it = declaration.methods.begin(); it != declaration.methods.end(); ++it) {
        const auto duplicate = std::find_if(std::next(it), declaration.methods.end(),
                                            [&](const MethodSignature& other) { return other.selector == it->selector; });
        if (duplicate != declaration.methods.end())
            throw std::invalid_argument("protocol " + declaration.name + " declares " + it->selector + " twice");
    }
    return Interface(std::move(declaration));
}

const MethodSignature* Interface::method(std::string_view selector) const
{
    const auto found = std::find_if(declaration_.methods.begin(), declaration_.methods.end(),
                                    [&](const MethodSignature& method) { return method.selector == selector; });
    // The pointer refers into declaration_ and is valid only while this Interface exists.
    return found == declaration_.methods.end() ? nullptr : &*found;
}

bool Interface::matches(const std::vector<ValueKind>& kinds, const Arguments& arguments)
{
    // Counts must agree before any kind is checked, so an extra or missing argument fails, and two
    // empty lists match.
    if (kinds.size() != arguments.size())
        return false;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (!arguments[i].fits(kinds[i]))
            return false;
    }
    return true;
}

} // namespace platform::xpc
