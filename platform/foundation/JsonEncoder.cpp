#include "platform/foundation/JsonEncoder.h"

namespace platform {

std::string encodeJson(const nlohmann::ordered_json& value)
{
    const std::string compact = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    // In compact JSON a slash can only stand inside a string, so every one of them is escaped.
    std::string out;
    out.reserve(compact.size() + 8);
    for (char c : compact) {
        if (c == '/')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace platform
