/*
 * Checks the frame codec and the stream reader: frames are encoded with encodeFrame, their length
 * prefix is stripped by body, and the rest goes to decodeFrameBody, which must return the same
 * frame or throw FrameError. Well-formed inputs come from nlohmann's CBOR encoder. The small map,
 * array and text builders write CBOR heads by hand for what a JSON document cannot express, such
 * as a key given twice or text that is not UTF-8. One test hands encoded frames to an external
 * Python checker, and the last two feed FrameReader a prefix alone or a stream in pieces.
 */
#include "platform/testsupport/ChildProcess.h"

#include "platform/testsupport/TemporaryFolder.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace platform::xpc {
namespace {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

Bytes body(const Bytes& frame)
{
    // Drops the length prefix so the decoder sees the body alone; the frame must hold at least
    // frameLengthPrefixSize bytes.
    return Bytes(frame.begin() + frameLengthPrefixSize, frame.end());
}

Bytes cbor(const Json& value)
{
    return Json::to_cbor(value);
}

Json validCall()
{
    // A call that decodes cleanly; each malformed case below changes or removes one member of it.
    return Json{{"v", 1}, {"t", 0}, {"i", 7}, {"s", "echo:reply:"}, {"a", Json::array({"text"})}};
}

// Items written by hand, for what a JSON document cannot hold.
Bytes map(const std::vector<std::pair<Bytes, Bytes>>& members)
{
    // A CBOR map head is 0xa0 plus the member count, which holds only for up to 23 members.
    // Members are written in the given order, so duplicate keys and any key order can be built.
    Bytes bytes{static_cast<std::uint8_t>(0xa0 + members.size())};
    for (const auto& [key, value] : members) {
        bytes.insert(bytes.end(), key.begin(), key.end());
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    return bytes;
}

Bytes array(const std::vector<Bytes>& items)
{
    // Arrays use the same head scheme, 0x80 plus the item count, again only for up to 23 items.
    Bytes bytes{static_cast<std::uint8_t>(0x80 + items.size())};
    for (const auto& item : items)
        bytes.insert(bytes.end(), item.begin(), item.end());
    return bytes;
}

Bytes text(const std::string& value)
{
    Bytes bytes(value.begin(), value.end());
    // The text head, 0x60 plus the byte length, goes in front of raw bytes copied unchecked, so
    // invalid UTF-8 reaches the decoder as it is; strings over 23 bytes would need a longer head.
    bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x60 + value.size()));
    return bytes;
}

Bytes call(const Bytes& arguments, const Bytes& selector)
{
    // Carries the same members as validCall, with call identifier 7, so only the arguments or
    // selector under test differ from a frame that decodes.
    return map({{text("a"), arguments}, {text("i"), cbor(7)}, {text("s"), selector}, {text("t"), cbor(0)}, {text("v"), cbor(1)}});
}

Bytes withArgument(const Bytes& argument)
{
    return call(array({argument}), text("echo:reply:"));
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
        Value(platform::Error("TestErrorDomain", INT64_MIN, "lowest")),
        Value(platform::Error("TestErrorDomain", INT64_MAX, "highest")),
        Value(platform::Error(platform::Error::posixDomain, 2, "No such file or directory")),
    };
    for (const auto type : {FrameType::call, FrameType::reply}) {
        // Replies go with an empty selector, and the identifier 1234567890123 is larger than 2^32,
        // so the wider integer encodings are exercised too.
        const Frame sent{type, type == FrameType::call ? "echo:reply:" : "", 1234567890123ULL, arguments};
        const Frame received = decodeFrameBody(body(encodeFrame(sent)));
        EXPECT_EQ(received.type, type);
        EXPECT_EQ(received.selector, sent.selector);
        EXPECT_EQ(received.callId, sent.callId);
        EXPECT_EQ(received.arguments, arguments);
    }
    // A refusal carries just one error argument, here the one with code -17.
    const Frame error = decodeFrameBody(body(encodeFrame(Frame{FrameType::refusal, "", 0, {arguments[5]}})));
    EXPECT_EQ(error.arguments.front().error().description(), arguments[5].error().description());
}

TEST(FrameCodecTest, ThePrefixIsTheBigEndianBodyLength)
{
    const Bytes frame = encodeFrame(Frame{FrameType::call, "notify:", 0, {Value("x")}});
    // Example: a 300-byte body gives the prefix 00 00 01 2c, and (1 << 8) | 0x2c is 300.
    const std::size_t length = (std::size_t{frame[0]} << 24) | (frame[1] << 16) | (frame[2] << 8) | frame[3];
    EXPECT_EQ(length, frame.size() - frameLengthPrefixSize);
}

/// What an independent decoder (Debian's python3-cbor2) says of each frame: "ok" when it decodes and
/// its canonical encoding is the same bytes.
std::vector<std::string> independentVerdicts(const std::vector<Bytes>& frames)
{
    platform::testing::TemporaryFolder folder;
    const auto file = folder / "frames";
    {
        // The frames go one after another into a single file, and the caller expects one verdict
        // line per frame, in order.
        std::ofstream out(file, std::ios::binary);
        for (const auto& frame : frames)
            out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    platform::testing::ChildProcess checker({"/usr/bin/python3", QV_CBOR_CHECKER, file.string()});
    auto verdicts = checker.readAllLines();
    // A checker that exits non-zero fails the test even when the lines it printed match.
    EXPECT_EQ(checker.finish(), 0);
    return verdicts;
}

bool independentDecoderInstalled()
{
    // The exit status is 0 only when python3 runs and can import cbor2; otherwise the test is
    // skipped rather than failed.
    return std::system("/usr/bin/python3 -c 'import cbor2' 2>/dev/null") == 0;
}

TEST(FrameCodecTest, FramesAreDeterministicCborToAnIndependentDecoder)
{
    if (!independentDecoderInstalled())
        GTEST_SKIP() << "python3-cbor2 is not installed (scripts/setup.sh installs it)";
    // Heads on each side of every length boundary, codes of both signs, errors in every frame type.
    std::vector<Bytes> frames;
    // 23/24, 255/256 and 65535/65536 sit where a CBOR length head grows by a byte, and size 0
    // gives an empty text and an empty byte string.
    for (const std::size_t size : {0, 23, 24, 255, 256, 65535, 65536}) {
        const std::string text(size, 't');
        const Data bytes(size, 0xab);
        // The codes cross the same head boundaries on the negative side: CBOR stores -1 - n, so
        // -24 is n = 23 and fits in the head, while -25 is n = 24 and needs a byte more.
        for (const long code : {0L, 23L, 24L, -1L, -24L, -25L, -257L, 4294967296L, INT64_MIN, INT64_MAX}) {
            // The identifier size * 2^32 + 3 is 3 for size 0 and 2^48 + 3 for size 65536, so
            // identifiers of several widths appear.
            frames.push_back(encodeFrame(Frame{FrameType::call, "echo:" + text, size * 4294967296ULL + 3,
                                               {Value(), Value(text), Value(bytes), Value(platform::Error("D" + text, code, text))}}));
        }
    }
    const platform::Error error("NSCocoaErrorDomain", 4102, "refused");
    frames.push_back(encodeFrame(Frame{FrameType::reply, "", 9, {Value("com.google.Chrome"), Value(error)}}));
    frames.push_back(encodeFrame(Frame{FrameType::refusal, "", 0, {Value(error)}}));
    frames.push_back(encodeFrame(Frame{FrameType::welcome, "", 0, {}}));
    // The encoder replaces invalid UTF-8, so this frame must still reach the checker as valid
    // text.
    frames.push_back(encodeFrame(Frame{FrameType::call, "echo:reply:", 1, {Value(std::string("bad \xff\xc0\xed\xa0\x80 bytes"))}}));
    EXPECT_EQ(independentVerdicts(frames), std::vector<std::string>(frames.size(), "ok"));
}

TEST(FrameCodecTest, TextThatIsNotUtf8TravelsWithReplacementCharacters)
{
    // In every case each rejected byte becomes one U+FFFD, encoded as EF BF BD: the overlong
    // form's two bytes give two, and the surrogate's three give three.
    const struct {
        const char* name;
        std::string sent;
        std::string received;
    } cases[] = {
        {"valid text is kept", "grüße \xf0\x9f\x98\x80", "grüße \xf0\x9f\x98\x80"},
        {"a stray byte", "a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"an overlong form", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"a surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"a sequence cut short", "x\xe2\x82", "x\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& [name, sent, received] : cases) {
        // A plain text argument and an error's domain and message all go through the same
        // replacement.
        const Frame frame = decodeFrameBody(body(encodeFrame(
            Frame{FrameType::reply, "", 1, {Value(sent), Value(platform::Error(sent, 1, sent))}})));
        EXPECT_EQ(frame.arguments.at(0).string(), received) << name;
        EXPECT_EQ(frame.arguments.at(1).error().domain(), received) << name;
        EXPECT_EQ(frame.arguments.at(1).error().message(), received) << name;
    }
}

TEST(FrameCodecTest, AnErrorMapIsWrittenInTheOrderOfItsEncodedKeys)
{
    // The expected map has code, domain and description in that order. Keys sort with the shorter
    // encoding first: "code" takes 5 bytes, "domain" 7 and "description" 12.
    const Bytes expected{0xa3, 0x64, 'c', 'o', 'd', 'e', 0x01, 0x66, 'd', 'o', 'm', 'a', 'i', 'n', 0x61, 'D',
                         0x6b, 'd', 'e', 's', 'c', 'r', 'i', 'p', 't', 'i', 'o', 'n', 0x61, 'd'};
    const Bytes frame = body(encodeFrame(Frame{FrameType::refusal, "", 0, {Value(platform::Error("D", 1, "d"))}}));
    // The sequence is searched for inside the body, since the error sits within the arguments
    // array.
    EXPECT_NE(std::search(frame.begin(), frame.end(), expected.begin(), expected.end()), frame.end());
}

TEST(FrameCodecTest, TextThatIsNotUtf8AndKeysGivenTwiceAreRefused)
{
    // Maps written by hand, since a JSON document can hold neither.
    const Bytes zero = cbor(0), one = cbor(1), seven = cbor(7);
    auto error = [&](const Bytes& description) {
        return map({{text("code"), one}, {text("domain"), text("D")}, {text("description"), description}});
    };

    // The same map with a valid description decodes, so each refused case below fails only because
    // of its one change.
    EXPECT_NO_THROW(decodeFrameBody(withArgument(error(text("d")))));
    const std::vector<std::pair<std::string, Bytes>> refused = {
        {"a member given twice",
         map({{text("a"), array({})}, {text("i"), seven}, {text("i"), seven}, {text("s"), text("echo:reply:")},
              {text("t"), zero}, {text("v"), one}})},
        {"an error member given twice",
         withArgument(map({{text("code"), one}, {text("domain"), text("D")}, {text("domain"), text("D")}}))},
        {"an argument with a stray byte", withArgument(text("a\xff"))},
        {"an argument with an overlong form", withArgument(text("\xc0\xaf"))},
        {"an argument with a surrogate", withArgument(text("\xed\xa0\x80"))},
        {"a selector cut inside a sequence", call(array({}), text("echo\xe2\x82"))},
        {"an error description that is not UTF-8", withArgument(error(text("\xfe")))},
        {"a key that is not UTF-8",
         map({{text("a"), array({})}, {text("i"), seven}, {text("\xff"), one}, {text("t"), zero}, {text("v"), one}})},
    };
    // Unlike the encoder, which replaces bad text, the decoder throws FrameError on text that is
    // not UTF-8 in arguments, selectors, error descriptions and keys.
    for (const auto& [name, bytes] : refused)
        EXPECT_THROW(decodeFrameBody(bytes), FrameError) << name;
}

TEST(FrameCodecTest, MalformedBodiesAreRefused)
{
    // Starts from validCall and replaces or adds one member, so each case differs from a good
    // frame in one place.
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
    // A CBOR null follows the complete map.
    Bytes trailing = cbor(validCall());
    trailing.push_back(0xf6);
    auto withCode = [](const Bytes& code) {
        return withArgument(map({{text("code"), code}, {text("domain"), text("D")}, {text("description"), text("d")}}));
    };
    Bytes deep(100000, 0x81); // arrays nested far beyond any stack
    // The innermost item is a null, so the depth itself is the only fault.
    deep.push_back(0xf6);

    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"not CBOR", {0xff, 0x00}},
        {"an array, not a map", cbor(Json::array({1, 2}))},
        {"another version", with("v", 2)},
        {"an unknown type", with("t", 4)},
        {"a negative call identifier", with("i", -1)},
        {"no arguments", without("a")},
        {"no selector", without("s")},
        {"an empty selector", with("s", "")},
        {"an unknown member", with("x", 1)},
        {"an integer argument", with("a", Json::array({5}))},
        {"an array argument", with("a", Json::array({Json::array()}))},
        {"an error without code", with("a", Json::array({Json{{"domain", "D"}, {"description", "d"}}}))},
        {"an error with a text code", with("a", Json::array({Json{{"domain", "D"}, {"code", "1"}, {"description", "d"}}}))},
        {"an error code of 2^63", withCode({0x1b, 0x80, 0, 0, 0, 0, 0, 0, 0})},
        {"an error code of -2^63 - 1", withCode({0x3b, 0x80, 0, 0, 0, 0, 0, 0, 0})},
        {"an error code of -2^64", withCode({0x3b, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        {"a reply to call 0", cbor(Json{{"v", 1}, {"t", 1}, {"i", 0}, {"a", Json::array()}})},
        {"a refusal without its error", cbor(Json{{"v", 1}, {"t", 2}, {"i", 0}, {"a", Json::array({"no"})}})},
        {"a refusal with a call identifier",
         body(encodeFrame(Frame{FrameType::refusal, "", 7, {Value(platform::Error("D", 1, "d"))}}))},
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
    // The reader must throw as soon as the four prefix bytes arrive, without waiting for a body
    // that would exceed maximumFrameBodySize.
    const std::uint32_t size = maximumFrameBodySize + 1;
    const Bytes prefix{std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size)};
    reader.append(prefix.data(), prefix.size());
    EXPECT_THROW(reader.next(), FrameError);

    // A text of exactly the limit, plus the frame's other members, makes a body over the limit,
    // which the encoder refuses.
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
    // Single bytes also split the prefix itself, and the inner loop drains every frame that each
    // byte completes.
    for (const std::uint8_t byte : stream) {
        reader.append(&byte, 1);
        while (auto frame = reader.next())
            frames.push_back(*frame);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].arguments.front().string(), "one");
    EXPECT_EQ(frames[1].arguments.front().string(), "two");
    EXPECT_FALSE(reader.holdsPartialFrame());

    // With all but the last byte of a frame, next yields nothing and the reader reports the
    // partial frame it still holds.
    reader.append(first.data(), first.size() - 1);
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.holdsPartialFrame());
}

} // namespace
} // namespace platform::xpc
