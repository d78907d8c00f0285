/*
 * Converts PropertyList values to and from libplist node trees, and through them to and from XML.
 * fromXml parses into a tree owned by a Node and copies it into a PropertyList by walking it
 * recursively with fromNode. toXml builds a tree with toNode, where each child is released into
 * its parent so the root Node alone frees the whole tree, and has libplist print it. The remaining
 * members read and edit the dictionary held in the variant.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Error.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

// Lets unique_ptr free a libplist node; freeing a container node also frees the children it owns.
struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// The platform's error for property list bytes it cannot read.
Error corrupt()
{
    return Error("NSCocoaErrorDomain", 3840, "The data couldn't be read because it isn't in the correct format.");
}

PropertyList fromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        PropertyList::Dictionary dictionary;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            // Each key comes back as a copy that is freed here after being copied into a
            // std::string, while value points into node and stays owned by it; a null value marks
            // the end.
            plist_dict_next_item(node, iterator, &key, &value);
            if (value == nullptr) {
                std::free(key);
                break;
            }
            std::string name(key);
            std::free(key);
            dictionary.emplace_back(std::move(name), fromNode(value));
        }
        std::free(iterator);
        return dictionary;
    }
    case PLIST_ARRAY: {
        PropertyList::Array array;
        const uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            array.push_back(fromNode(plist_array_get_item(node, i)));
        return array;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // The pointer belongs to node and comes with an explicit length, so the text is copied
        // before the tree is freed.
        return std::string(text, length);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Negative integers come back in two's complement.
        return static_cast<std::int64_t>(value);
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        // The bytes are copied because the pointer belongs to node and goes away with the tree.
        return PropertyList::Data(begin, begin + length);
    }
    default:
        // Dates, identifiers and any other node type have no PropertyList alternative, so the
        // whole parse fails with the corrupt-data error.
        throw corrupt();
    }
}

Node toNode(const PropertyList& value)
{
    switch (value.kind()) {
    case PropertyList::Kind::dictionary: {
        Node node(plist_new_dict());
        for (const auto& [key, item] : *value.dictionary())
            plist_dict_set_item(node.get(), key.c_str(), toNode(item).release());
        return node;
    }
    case PropertyList::Kind::array: {
        Node node(plist_new_array());
        for (const auto& item : *value.array())
            plist_array_append_item(node.get(), toNode(item).release());
        return node;
    }
    case PropertyList::Kind::string:
        return Node(plist_new_string(value.string()->c_str()));
    case PropertyList::Kind::integer:
        // A negative integer is stored as its two's complement, so -1 becomes 2^64-1, which
        // fromNode casts back to -1.
        return Node(plist_new_uint(static_cast<uint64_t>(*value.integer())));
    case PropertyList::Kind::boolean:
        return Node(plist_new_bool(*value.boolean() ? 1 : 0));
    case PropertyList::Kind::data: {
        const auto& bytes = *value.data();
        return Node(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case PropertyList::Kind::real:
        return Node(plist_new_real(*value.real()));
    }
    throw std::logic_error("unknown property list kind");
}

} // namespace

PropertyList PropertyList::fromXml(std::string_view xml)
{
    // libplist takes the length as uint32_t, so longer input is refused rather than truncated.
    if (xml.size() > std::numeric_limits<uint32_t>::max())
        throw corrupt();
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    if (root == nullptr)
        throw corrupt();
    // owner frees the parsed tree on return, after fromNode has copied everything out of it, or
    // when fromNode throws.
    const Node owner(root);
    return fromNode(root);
}

std::string PropertyList::toXml() const
{
    const Node root = toNode(*this);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    // plist_to_xml reports no status, so a null buffer is treated as an allocation failure.
    if (xml == nullptr)
        throw std::bad_alloc();
    std::string result(xml, length);
    plist_to_xml_free(xml);
    return result;
}

std::optional<std::int64_t> PropertyList::integer() const
{
    if (const auto* value = std::get_if<std::int64_t>(&value_))
        return *value;
    return std::nullopt;
}

std::optional<bool> PropertyList::boolean() const
{
    if (const auto* value = std::get_if<bool>(&value_))
        return *value;
    return std::nullopt;
}

std::optional<double> PropertyList::real() const
{
    if (const auto* value = std::get_if<double>(&value_))
        return *value;
    return std::nullopt;
}

// A linear search over the entries; when a key appears twice, the first entry wins.
const PropertyList* PropertyList::find(std::string_view key) const
{
    if (const auto* entries = dictionary()) {
        for (const auto& [name, value] : *entries) {
            if (name == key)
                return &value;
        }
    }
    return nullptr;
}

void PropertyList::set(const std::string& key, PropertyList value)
{
    auto* entries = dictionary();
    if (entries == nullptr)
        throw std::logic_error("set(_:forKey:) on a property list value that is no dictionary");
    // Replacing in place keeps the key's position, and a new key goes to the end, so toXml writes
    // it last.
    for (auto& [name, existing] : *entries) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    entries->emplace_back(key, std::move(value));
}

bool PropertyList::remove(std::string_view key)
{
    auto* entries = dictionary();
    if (entries == nullptr)
        return false;
    const auto before = entries->size();
    // Every entry with the key is removed, so duplicates go together; comparing sizes tells
    // whether any went.
    std::erase_if(*entries, [&](const auto& entry) { return entry.first == key; });
    return entries->size() != before;
}

} // namespace platform
