/*
 * Encodes frames as a length prefix followed by deterministic CBOR written byte by byte. A body is
 * decoded in three steps: its shape is checked, FrameBodyParser parses it, and then every member
 * is checked. A frame passes only with the version, a type up to welcome, a call identifier, an
 * argument array and, for a call, a non-empty selector, with no other member. Arguments decode
 * only as text, bytes, null or an error map; when encoding, any other value is written as null and
 * invalid UTF-8 is replaced rather than rejected.
 */
#include "platform/xpc/FrameCodec.h"

#include "platform/xpc/CborShape.h"
#include "platform/xpc/FrameBodyParser.h"
#include "platform/xpc/Utf8Text.h"

#include <string_view>

namespace platform::xpc {

namespace {

// Top map, argument array, error map.
constexpr std::size_t maximumNesting = 3;

// The encoder writes the bytes directly, in the deterministic form: shortest heads, definite lengths,
// map keys in the order of their encoded bytes, text as valid UTF-8.
void writeHead(std::vector<std::uint8_t>& out, std::uint8_t major, std::uint64_t argument)
{
    // The major type goes in the top three bits. Arguments under 24 fit in the low five; larger
    // ones follow as 1, 2, 4 or 8 bytes. Example: text of length 300 gives 0x79 0x01 0x2c.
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
    // i runs from length-1 down to 0, so the most significant byte comes first.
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
    // Invalid text is first made valid with withValidUtf8, and that result is encoded instead.
    if (!isValidUtf8(text)) {
        const std::string valid = withValidUtf8(text);
        writeText(out, valid);
        return;
    }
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
        // A map of three members. "code" (head 0x64), "domain" (0x66) and "description" (0x6b) are
        // written in the order of those head bytes.
        writeHead(out, 5, 3);
        // Keys in the order of their encoded bytes: the shorter head first.
        writeText(out, "code");
        writeInteger(out, error.code());
        writeText(out, "domain");
        writeText(out, error.domain());
        writeText(out, "description");
        writeText(out, error.message());
    } else {
        // Any other value becomes CBOR null (0xf6).
        out.push_back(0xf6);
    }
}

using Item = FrameBodyParser::Item;

Value decodeValue(FrameBodyParser::Argument& argument)
{
    Item& item = argument.item;
    switch (item.kind) {
    case Item::Kind::null: return nullptr;
    case Item::Kind::text: return std::move(item.text);
    case Item::Kind::bytes: return Data(std::move(item.bytes));
    case Item::Kind::errorMap: {
        const auto& error = argument.error;
        const bool integerCode = error.code.kind == Item::Kind::unsignedNumber || error.code.kind == Item::Kind::signedNumber;
        // Exactly three keys with all three present means the map has no extra member. A missing
        // code stays `other` and fails the integer test.
        if (error.keys.size() == 3 && error.domain && error.description && integerCode) {
            // A positive code above INT64_MAX cannot be held in the signed code.
            if (error.code.kind == Item::Kind::unsignedNumber && error.code.unsignedValue > std::uint64_t(INT64_MAX))
                throw FrameError("error code out of range");
            const std::int64_t code = error.code.kind == Item::Kind::unsignedNumber
                                          ? static_cast<std::int64_t>(error.code.unsignedValue)
                                          : error.code.signedValue;
            return platform::Error(*error.domain, code, *error.description);
        }
        break;
    }
    default: break;
    }
    throw FrameError("argument of an unknown kind");
}

std::uint64_t unsignedMember(const std::optional<Item>& value, const char* key)
{
    if (!value)
        throw FrameError(std::string("frame without \"") + key + "\"");
    if (value->kind != Item::Kind::unsignedNumber)
        throw FrameError(std::string("\"") + key + "\" is not an unsigned integer");
    return value->unsignedValue;
}

} // namespace

std::vector<std::uint8_t> encodeFrame(const Frame& frame)
{
    const bool isCall = frame.type == FrameType::call;
    // Room for the length prefix is left first and filled in once the body size is known.
    std::vector<std::uint8_t> bytes(frameLengthPrefixSize);
    bytes.reserve(64 + frame.selector.size());
    // The map holds a, i, s, t and v in that order, one-letter keys sorting by their bytes: five
    // members for a call and four otherwise, which have no "s".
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
    // The body size is written most significant byte first; the prefix itself is not counted.
    for (std::size_t i = 0; i < frameLengthPrefixSize; ++i)
        bytes[i] = static_cast<std::uint8_t>(size >> (8 * (frameLengthPrefixSize - 1 - i)));
    return bytes;
}

Frame decodeFrameBody(std::span<const std::uint8_t> body)
{
    if (body.size() > maximumFrameBodySize)
        throw FrameError("frame exceeds the limit");
    // Nesting deeper than top map, argument array and error map is rejected before the SAX parse.
    if (!hasBoundedCborShape(body, maximumNesting))
        throw FrameError("frame body is not a bounded CBOR item");
    FrameBodyParser decoded;
    if (!decoded.parse(body) || !decoded.isMap())
        throw FrameError("frame body is not a CBOR map");

    // unsignedMember throws both for a missing member and for one that is not an unsigned integer.
    if (unsignedMember(decoded.version(), "v") != wireProtocolVersion)
        throw FrameError("unsupported protocol version");
    const std::uint64_t type = unsignedMember(decoded.type(), "t");
    if (type > static_cast<std::uint64_t>(FrameType::welcome))
        throw FrameError("unknown frame type");

    Frame frame;
    frame.type = static_cast<FrameType>(type);
    frame.callId = unsignedMember(decoded.callId(), "i");
    if (!decoded.hasArguments())
        throw FrameError("frame without \"a\"");
    if (!decoded.argumentsAreArray())
        throw FrameError("\"a\" is not an array");
    frame.arguments.reserve(decoded.arguments().size());
    for (auto& argument : decoded.arguments())
        frame.arguments.push_back(decodeValue(argument));

    // v, t, i and a are required. Repeated keys already failed the parse, so a higher count means
    // an unknown member, such as "s" on a reply.
    std::size_t expectedMembers = 4;
    if (frame.type == FrameType::call) {
        const auto& selector = decoded.selector();
        if (!selector)
            throw FrameError("frame without \"s\"");
        if (selector->kind != Item::Kind::text || selector->text.empty())
            throw FrameError("\"s\" is not a selector");
        frame.selector = selector->text;
        ++expectedMembers;
    }
    if (decoded.memberCount() != expectedMembers)
        throw FrameError("frame with unknown members");
    // Waiting calls are numbered from 1, so a reply with identifier 0 cannot answer any of them.
    if (frame.type == FrameType::reply && frame.callId == 0)
        throw FrameError("reply without a call identifier");
    if (frame.type == FrameType::refusal && (frame.arguments.size() != 1 || !frame.arguments.front().isError()))
        throw FrameError("refusal without its error");
    if (frame.type == FrameType::refusal && frame.callId != 0)
        throw FrameError("refusal with a call identifier");
    if (frame.type == FrameType::welcome && (frame.callId != 0 || !frame.arguments.empty()))
        throw FrameError("welcome with content");
    return frame;
}

} // namespace platform::xpc
