#include "platform/xpc/FrameCodec.h"

#include "platform/xpc/CborShape.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace platform::xpc {

namespace {

using Json = nlohmann::json;

// Top map, argument array, error map.
constexpr std::size_t maximumNesting = 3;

// The encoder writes the bytes directly, in the canonical form: shortest heads, map keys in byte order.
void writeHead(std::vector<std::uint8_t>& out, std::uint8_t major, std::uint64_t argument)
{
    const auto type = static_cast<std::uint8_t>(major << 5);
    std::size_t length = 0;
    if (argument < 24) {
        out.push_back(static_cast<std::uint8_t>(type | argument));
        return;
    }
    if (argument <= 0xff) {
        out.push_back(type | 24);
        length = 1;
    } else if (argument <= 0xffff) {
        out.push_back(type | 25);
        length = 2;
    } else if (argument <= 0xffffffff) {
        out.push_back(type | 26);
        length = 4;
    } else {
        out.push_back(type | 27);
        length = 8;
    }
    for (std::size_t i = length; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(argument >> (8 * i)));
}

void writeUnsigned(std::vector<std::uint8_t>& out, std::uint64_t number)
{
    writeHead(out, 0, number);
}

void writeInteger(std::vector<std::uint8_t>& out, std::int64_t number)
{
    if (number >= 0)
        writeHead(out, 0, static_cast<std::uint64_t>(number));
    else
        writeHead(out, 1, static_cast<std::uint64_t>(-1 - number));
}

void writeText(std::vector<std::uint8_t>& out, std::string_view text)
{
    writeHead(out, 3, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

void writeValue(std::vector<std::uint8_t>& out, const Value& value)
{
    if (value.isString()) {
        writeText(out, value.string());
    } else if (value.isData()) {
        writeHead(out, 2, value.data().size());
        out.insert(out.end(), value.data().begin(), value.data().end());
    } else if (value.isError()) {
        const auto& error = value.error();
        writeHead(out, 5, 3);
        writeText(out, "code");
        writeInteger(out, error.code());
        writeText(out, "description");
        writeText(out, error.message());
        writeText(out, "domain");
        writeText(out, error.domain());
    } else {
        out.push_back(0xf6);
    }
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
    const bool isCall = frame.type == FrameType::call;
    std::vector<std::uint8_t> bytes(frameLengthPrefixSize);
    bytes.reserve(64 + frame.selector.size());
    writeHead(bytes, 5, isCall ? 5 : 4);
    writeText(bytes, "a");
    writeHead(bytes, 4, frame.arguments.size());
    for (const auto& argument : frame.arguments)
        writeValue(bytes, argument);
    writeText(bytes, "i");
    writeUnsigned(bytes, frame.callId);
    if (isCall) {
        writeText(bytes, "s");
        writeText(bytes, frame.selector);
    }
    writeText(bytes, "t");
    writeUnsigned(bytes, static_cast<std::uint64_t>(frame.type));
    writeText(bytes, "v");
    writeUnsigned(bytes, wireProtocolVersion);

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
