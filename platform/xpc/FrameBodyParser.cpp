/*
 * Receives nlohmann's SAX events for a CBOR body and keeps only what a frame needs, tracking depth
 * in open_. Level 1 is the top map, level 2 the argument array under "a", and level 3 a map inside
 * that array. value files each scalar or container by its depth and the current key, open and
 * close maintain the stack, and key rejects a repeated key within one map through mapKeys_. An
 * event that returns false stops the parse, and parse then reports the failure.
 */
#include "platform/xpc/FrameBodyParser.h"

#include "platform/xpc/Utf8Text.h"

namespace platform::xpc {

bool FrameBodyParser::parse(std::span<const std::uint8_t> body)
{
    // The final true asks for strict parsing, so any bytes left after the one item make the parse
    // fail.
    return Json::sax_parse(body.begin(), body.end(), this, Json::input_format_t::cbor, true);
}

void FrameBodyParser::value(Item item)
{
    const std::size_t level = open_.size();
    if (level == 1 && isMap_) {
        if (member_ == "v")
            version_ = std::move(item);
        else if (member_ == "t")
            type_ = std::move(item);
        else if (member_ == "i")
            callId_ = std::move(item);
        else if (member_ == "s")
            selector_ = std::move(item);
        else if (member_ == "a") {
            // Any value under "a" marks the member present. The array flags are cleared here and
            // set again by open when that value is an array.
            hasArguments_ = true;
            argumentsAreArray_ = false;
            arguments_.clear();
        }
    } else if (level == 2 && inArguments_) {
        arguments_.push_back(Argument{std::move(item), {}});
    } else if (level == 3 && inArguments_ && open_.back() == 'm') {
        ErrorMembers& error = arguments_.back().error;
        if (errorMember_ == "domain")
            error.domain = item.kind == Item::Kind::text ? std::optional(std::move(item.text)) : std::nullopt;
        else if (errorMember_ == "description")
            error.description = item.kind == Item::Kind::text ? std::optional(std::move(item.text)) : std::nullopt;
        else if (errorMember_ == "code")
            error.code = std::move(item);
    }
}

void FrameBodyParser::open(char container)
{
    const std::size_t level = open_.size();
    if (level == 0) {
        isMap_ = container == 'm';
    } else if (level == 2 && inArguments_ && container == 'm') {
        // A map directly in the argument array becomes an errorMap argument, whose members value
        // fills at level 3. Any other container is filed as `other`.
        arguments_.push_back(Argument{Item{Item::Kind::errorMap, 0, 0, {}, {}}, {}});
    } else {
        value(Item{});
        // Set after value(Item{}), which would otherwise clear argumentsAreArray_ again.
        if (level == 1 && isMap_ && member_ == "a" && container == 'a') {
            argumentsAreArray_ = true;
            inArguments_ = true;
        }
    }
    open_.push_back(container);
    if (container == 'm')
        mapKeys_.emplace_back();
}

bool FrameBodyParser::close()
{
    if (open_.back() == 'm')
        mapKeys_.pop_back();
    open_.pop_back();
    // Back at the top map: the argument array, if it was open, has just closed.
    if (open_.size() == 1)
        inArguments_ = false;
    return true;
}

bool FrameBodyParser::null()
{
    value(Item{Item::Kind::null, 0, 0, {}, {}});
    return true;
}

bool FrameBodyParser::boolean(bool)
{
    // Booleans and floats are kept only as `other`, which the codec rejects as an argument.
    value(Item{});
    return true;
}

bool FrameBodyParser::number_integer(Json::number_integer_t number)
{
    value(Item{Item::Kind::signedNumber, 0, number, {}, {}});
    return true;
}

bool FrameBodyParser::number_unsigned(Json::number_unsigned_t number)
{
    value(Item{Item::Kind::unsignedNumber, number, 0, {}, {}});
    return true;
}

bool FrameBodyParser::number_float(Json::number_float_t, const Json::string_t&)
{
    value(Item{});
    return true;
}

bool FrameBodyParser::string(Json::string_t& text)
{
    if (!isValidUtf8(text))
        return false;
    value(Item{Item::Kind::text, 0, 0, std::move(text), {}});
    return true;
}

bool FrameBodyParser::binary(Json::binary_t& bytes)
{
    value(Item{Item::Kind::bytes, 0, 0, {}, std::move(static_cast<std::vector<std::uint8_t>&>(bytes))});
    return true;
}

bool FrameBodyParser::start_object(std::size_t)
{
    open('m');
    return true;
}

bool FrameBodyParser::key(Json::string_t& name)
{
    // Invalid UTF-8 or a key repeated in the same map ends the parse.
    if (!isValidUtf8(name) || !mapKeys_.back().insert(name).second)
        return false;
    if (open_.size() == 1 && isMap_) {
        // keys_ collects each top-level key, so memberCount also counts members the frame does not
        // know.
        keys_.insert(name);
        member_ = std::move(name);
    } else if (open_.size() == 3 && inArguments_ && open_.back() == 'm') {
        arguments_.back().error.keys.insert(name);
        errorMember_ = std::move(name);
    }
    return true;
}

bool FrameBodyParser::end_object()
{
    return close();
}

bool FrameBodyParser::start_array(std::size_t)
{
    open('a');
    return true;
}

bool FrameBodyParser::end_array()
{
    return close();
}

bool FrameBodyParser::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
{
    return false;
}

} // namespace platform::xpc
