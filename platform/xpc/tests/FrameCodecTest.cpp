#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>

namespace platform::xpc {
namespace {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

Bytes body(const Bytes& frame)
{
    return Bytes(frame.begin() + frameLengthPrefixSize, frame.end());
}

Bytes cbor(const Json& value)
{
    return Json::to_cbor(value);
}

Json validCall()
{
    return Json{{"v", 1}, {"t", 0}, {"i", 7}, {"s", "echo:reply:"}, {"a", Json::array({"text"})}};
}

TEST(FrameCodecTest, EveryKindOfValueSurvivesTheRoundTrip)
{
    const Arguments arguments{
        Value(),
        Value(""),
        Value("grüße / \"quoted\""),
        Value(Data{}),
        Value(Data{0, 1, 0xff, 0}),
        Value(platform::Error("TestErrorDomain", -17, "negative")),
        Value(platform::Error(platform::Error::posixDomain, 2, "No such file or directory")),
    };
    for (const auto type : {FrameType::call, FrameType::reply}) {
        const Frame sent{type, type == FrameType::call ? "echo:reply:" : "", 1234567890123ULL, arguments};
        const Frame received = decodeFrameBody(body(encodeFrame(sent)));
        EXPECT_EQ(received.type, type);
        EXPECT_EQ(received.selector, sent.selector);
        EXPECT_EQ(received.callId, sent.callId);
        EXPECT_EQ(received.arguments, arguments);
    }
    const Frame error = decodeFrameBody(body(encodeFrame(Frame{FrameType::refusal, "", 0, {arguments[5]}})));
    EXPECT_EQ(error.arguments.front().error().description(), arguments[5].error().description());
}

TEST(FrameCodecTest, ThePrefixIsTheBigEndianBodyLength)
{
    const Bytes frame = encodeFrame(Frame{FrameType::call, "notify:", 0, {Value("x")}});
    const std::size_t length = (std::size_t{frame[0]} << 24) | (frame[1] << 16) | (frame[2] << 8) | frame[3];
    EXPECT_EQ(length, frame.size() - frameLengthPrefixSize);
}

TEST(FrameCodecTest, FramesAreWrittenAsCanonicalCbor)
{
    // Heads on each side of every length boundary, and codes of both signs.
    for (const std::size_t size : {0, 23, 24, 255, 256, 65535, 65536}) {
        const std::string text(size, 't');
        const Data bytes(size, 0xab);
        for (const long code : {0L, 23L, 24L, -1L, -24L, -25L, -257L, 4294967296L, INT64_MIN, INT64_MAX}) {
            const Frame frame{FrameType::call, "echo:" + text, size * 4294967296ULL + 3,
                              {Value(), Value(text), Value(bytes), Value(platform::Error("D" + text, code, text))}};
            const Json document{{"v", 1}, {"t", 0}, {"i", frame.callId}, {"s", frame.selector},
                                {"a", Json::array({nullptr, text, Json::binary(bytes),
                                                   Json{{"domain", "D" + text}, {"code", code}, {"description", text}}})}};
            EXPECT_EQ(body(encodeFrame(frame)), cbor(document)) << size << " " << code;
        }
    }
    EXPECT_EQ(body(encodeFrame(Frame{FrameType::reply, "", 9, {}})), cbor(Json{{"v", 1}, {"t", 1}, {"i", 9}, {"a", Json::array()}}));
}

TEST(FrameCodecTest, AKeyGivenTwiceKeepsItsLastValue)
{
    // A map written by hand, since a JSON document cannot hold a key twice.
    auto map = [](const std::vector<std::pair<std::string, Json>>& members) {
        Bytes bytes{static_cast<std::uint8_t>(0xa0 + members.size())};
        for (const auto& [key, value] : members) {
            const Bytes k = cbor(key), v = cbor(value);
            bytes.insert(bytes.end(), k.begin(), k.end());
            bytes.insert(bytes.end(), v.begin(), v.end());
        }
        return bytes;
    };
    const Json error{{"domain", "D"}, {"code", 5}, {"description", "d"}};
    const Frame frame = decodeFrameBody(map({{"v", 2}, {"v", 1}, {"t", 0}, {"i", 7}, {"s", 5}, {"s", "echo:reply:"},
                                             {"a", Json::array({5})}, {"a", Json::array({"last", error})}}));
    EXPECT_EQ(frame.selector, "echo:reply:");
    EXPECT_EQ(frame.arguments, (Arguments{Value("last"), Value(platform::Error("D", 5, "d"))}));

    struct Case {
        const char* name;
        Bytes body;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"a valid version replaced by another", map({{"v", 1}, {"t", 1}, {"i", 7}, {"a", Json::array()}, {"v", 2}}), false},
        {"arguments replaced by a text", map({{"v", 1}, {"t", 1}, {"i", 7}, {"a", Json::array()}, {"a", "x"}}), false},
        {"a repeated member counted once", map({{"v", 1}, {"t", 1}, {"i", 7}, {"i", 7}, {"a", Json::array()}}), true},
        {"an unknown member given twice", map({{"v", 1}, {"t", 1}, {"i", 7}, {"x", 1}, {"x", 2}, {"a", Json::array()}}), false},
    };
    for (const auto& [name, bytes, accepted] : cases) {
        if (accepted)
            EXPECT_NO_THROW(decodeFrameBody(bytes)) << name;
        else
            EXPECT_THROW(decodeFrameBody(bytes), FrameError) << name;
    }
}

TEST(FrameCodecTest, MalformedBodiesAreRefused)
{
    auto with = [](const char* key, Json value) {
        Json call = validCall();
        call[key] = std::move(value);
        return cbor(call);
    };
    auto without = [](const char* key) {
        Json call = validCall();
        call.erase(key);
        return cbor(call);
    };
    Bytes trailing = cbor(validCall());
    trailing.push_back(0xf6);
    Bytes deep(100000, 0x81); // arrays nested far beyond any stack
    deep.push_back(0xf6);

    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"not CBOR", {0xff, 0x00}},
        {"an array, not a map", cbor(Json::array({1, 2}))},
        {"another version", with("v", 2)},
        {"an unknown type", with("t", 3)},
        {"a negative call identifier", with("i", -1)},
        {"no arguments", without("a")},
        {"no selector", without("s")},
        {"an empty selector", with("s", "")},
        {"an unknown member", with("x", 1)},
        {"an integer argument", with("a", Json::array({5}))},
        {"an array argument", with("a", Json::array({Json::array()}))},
        {"an error without code", with("a", Json::array({Json{{"domain", "D"}, {"description", "d"}}}))},
        {"an error with a text code", with("a", Json::array({Json{{"domain", "D"}, {"code", "1"}, {"description", "d"}}}))},
        {"a reply to call 0", cbor(Json{{"v", 1}, {"t", 1}, {"i", 0}, {"a", Json::array()}})},
        {"a refusal without its error", cbor(Json{{"v", 1}, {"t", 2}, {"i", 0}, {"a", Json::array({"no"})}})},
        {"bytes after the item", trailing},
        {"a tagged item", {0xc1, 0x00}},
        {"an indefinite-length map", {0xbf, 0xff}},
        {"deep nesting", deep},
        {"a string longer than the body", {0x7a, 0xff, 0xff, 0xff, 0xff, 0x41}},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_THROW(decodeFrameBody(bytes), FrameError) << name;
}

TEST(FrameCodecTest, AnOversizedFrameIsRefusedFromItsPrefixAlone)
{
    FrameReader reader;
    const std::uint32_t size = maximumFrameBodySize + 1;
    const Bytes prefix{std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size)};
    reader.append(prefix.data(), prefix.size());
    EXPECT_THROW(reader.next(), FrameError);

    const std::string large(maximumFrameBodySize, 'x');
    EXPECT_THROW(encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value(large)}}), FrameError);
}

TEST(FrameCodecTest, TheReaderCutsAStreamIntoFrames)
{
    const Bytes first = encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value("one")}});
    const Bytes second = encodeFrame(Frame{FrameType::reply, "", 1, {Value("two")}});
    Bytes stream = first;
    stream.insert(stream.end(), second.begin(), second.end());

    // One byte at a time: nothing until a frame is whole, each frame exactly once.
    FrameReader reader;
    std::vector<Frame> frames;
    for (const std::uint8_t byte : stream) {
        reader.append(&byte, 1);
        while (auto frame = reader.next())
            frames.push_back(*frame);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].arguments.front().string(), "one");
    EXPECT_EQ(frames[1].arguments.front().string(), "two");
    EXPECT_FALSE(reader.holdsPartialFrame());

    reader.append(first.data(), first.size() - 1);
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.holdsPartialFrame());
}

} // namespace
} // namespace platform::xpc
