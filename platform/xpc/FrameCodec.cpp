#include "platform/xpc/FrameCodec.h"

#include "platform/xpc/CborShape.h"

#include <nlohmann/json.hpp>

namespace platform::xpc {

namespace {

using Json = nlohmann::json;

// Top map, argument array, error map.
constexpr std::size_t maximumNesting = 3;

Json encodeValue(const Value& value)
{
    if (value.isString())
        return value.string();
    if (value.isData())
        return Json::binary(value.data());
    if (value.isError()) {
        const auto& error = value.error();
        return Json{{"domain", error.domain()}, {"code", error.code()}, {"description", error.message()}};
    }
    return nullptr;
}

Value decodeValue(const Json& item)
{
    if (item.is_null())
        return nullptr;
    if (item.is_string())
        return item.get<std::string>();
    if (item.is_binary())
        return Data(item.get_binary().begin(), item.get_binary().end());
    if (item.is_object() && item.size() == 3) {
        const auto domain = item.find("domain");
        const auto code = item.find("code");
        const auto description = item.find("description");
        if (domain != item.end() && domain->is_string() && code != item.end() && code->is_number_integer()
            && description != item.end() && description->is_string()) {
            if (code->is_number_unsigned() && code->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
                throw FrameError("error code out of range");
            return platform::Error(domain->get<std::string>(), code->get<std::int64_t>(), description->get<std::string>());
        }
    }
    throw FrameError("argument of an unknown kind");
}

const Json& member(const Json& body, const char* key)
{
    const auto found = body.find(key);
    if (found == body.end())
        throw FrameError(std::string("frame without \"") + key + "\"");
    return *found;
}

std::uint64_t unsignedMember(const Json& body, const char* key)
{
    const Json& value = member(body, key);
    if (!value.is_number_unsigned())
        throw FrameError(std::string("\"") + key + "\" is not an unsigned integer");
    return value.get<std::uint64_t>();
}

} // namespace

std::vector<std::uint8_t> encodeFrame(const Frame& frame)
{
    Json arguments = Json::array();
    for (const auto& argument : frame.arguments)
        arguments.push_back(encodeValue(argument));
    Json body = {{"v", wireProtocolVersion}, {"t", static_cast<std::uint64_t>(frame.type)}, {"i", frame.callId},
                 {"a", std::move(arguments)}};
    if (frame.type == FrameType::call)
        body["s"] = frame.selector;

    std::vector<std::uint8_t> bytes(frameLengthPrefixSize);
    Json::to_cbor(body, bytes);
    const std::size_t size = bytes.size() - frameLengthPrefixSize;
    if (size > maximumFrameBodySize)
        throw FrameError("frame of " + std::to_string(size) + " bytes exceeds the limit");
    for (std::size_t i = 0; i < frameLengthPrefixSize; ++i)
        bytes[i] = static_cast<std::uint8_t>(size >> (8 * (frameLengthPrefixSize - 1 - i)));
    return bytes;
}

Frame decodeFrameBody(std::span<const std::uint8_t> body)
{
    if (body.size() > maximumFrameBodySize)
        throw FrameError("frame exceeds the limit");
    if (!hasBoundedCborShape(body, maximumNesting))
        throw FrameError("frame body is not a bounded CBOR item");
    const Json decoded = Json::from_cbor(body.begin(), body.end(), true, false);
    if (decoded.is_discarded() || !decoded.is_object())
        throw FrameError("frame body is not a CBOR map");

    if (unsignedMember(decoded, "v") != wireProtocolVersion)
        throw FrameError("unsupported protocol version");
    const std::uint64_t type = unsignedMember(decoded, "t");
    if (type > static_cast<std::uint64_t>(FrameType::refusal))
        throw FrameError("unknown frame type");

    Frame frame;
    frame.type = static_cast<FrameType>(type);
    frame.callId = unsignedMember(decoded, "i");
    const Json& arguments = member(decoded, "a");
    if (!arguments.is_array())
        throw FrameError("\"a\" is not an array");
    for (const auto& argument : arguments)
        frame.arguments.push_back(decodeValue(argument));

    std::size_t expectedMembers = 4;
    if (frame.type == FrameType::call) {
        const Json& selector = member(decoded, "s");
        if (!selector.is_string() || selector.get_ref<const std::string&>().empty())
            throw FrameError("\"s\" is not a selector");
        frame.selector = selector.get<std::string>();
        ++expectedMembers;
    }
    if (decoded.size() != expectedMembers)
        throw FrameError("frame with unknown members");
    if (frame.type == FrameType::reply && frame.callId == 0)
        throw FrameError("reply without a call identifier");
    if (frame.type == FrameType::refusal && (frame.arguments.size() != 1 || !frame.arguments.front().isError()))
        throw FrameError("refusal without its error");
    return frame;
}

} // namespace platform::xpc
