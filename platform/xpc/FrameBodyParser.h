#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace platform::xpc {

/// Gathers what a frame body's CBOR map holds while the bytes are parsed, without building the whole
/// document: the members a frame may have, and the number of keys. The parse fails on text that is not
/// valid UTF-8 and on a key given twice in one map.
class FrameBodyParser {
public:
    using Json = nlohmann::json;

    /// The value of a member or argument as far as a frame cares: containers are `other`, except maps
    /// among the arguments, which are `errorMap`.
    struct Item {
        enum class Kind { null, unsignedNumber, signedNumber, text, bytes, errorMap, other };
        Kind kind = Kind::other;
        std::uint64_t unsignedValue = 0;
        std::int64_t signedValue = 0;
        std::string text;
        std::vector<std::uint8_t> bytes;
    };

    /// The members of a map among the arguments: text members hold no value when it was not text.
    struct ErrorMembers {
        std::set<std::string> keys;
        std::optional<std::string> domain;
        std::optional<std::string> description;
        Item code;
    };

    /// One argument: its item, and for a map the error members it holds.
    struct Argument {
        Item item;
        ErrorMembers error;
    };

    /// Parses one definite CBOR item filling the whole body; false when the bytes do not parse.
    bool parse(std::span<const std::uint8_t> body);

    bool isMap() const { return isMap_; }
    std::size_t memberCount() const { return keys_.size(); }
    const std::optional<Item>& version() const { return version_; }
    const std::optional<Item>& type() const { return type_; }
    const std::optional<Item>& callId() const { return callId_; }
    const std::optional<Item>& selector() const { return selector_; }
    /// Whether "a" was given, and whether its value was an array.
    bool hasArguments() const { return hasArguments_; }
    bool argumentsAreArray() const { return argumentsAreArray_; }
    std::vector<Argument>& arguments() { return arguments_; }

    // The parser's events.
    bool null();
    bool boolean(bool value);
    bool number_integer(Json::number_integer_t value);
    bool number_unsigned(Json::number_unsigned_t value);
    bool number_float(Json::number_float_t value, const Json::string_t& text);
    bool string(Json::string_t& value);
    bool binary(Json::binary_t& value);
    bool start_object(std::size_t count);
    bool key(Json::string_t& value);
    bool end_object();
    bool start_array(std::size_t count);
    bool end_array();
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error);

private:
    /// Files a value met at the current level; a container is filed as `other` or as an error map.
    void value(Item item);
    void open(char container);
    bool close();

    /// The open containers, outermost first: 'm' for a map, 'a' for an array.
    std::vector<char> open_;
    /// The keys met so far in each open map, innermost last.
    std::vector<std::set<std::string>> mapKeys_;
    bool isMap_ = false;
    std::set<std::string> keys_;
    std::string member_;
    std::optional<Item> version_;
    std::optional<Item> type_;
    std::optional<Item> callId_;
    std::optional<Item> selector_;
    bool hasArguments_ = false;
    bool argumentsAreArray_ = false;
    bool inArguments_ = false;
    std::vector<Argument> arguments_;
    std::string errorMember_;
};

} // namespace platform::xpc
