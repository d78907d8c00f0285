/*
 * Converts entitlements between property lists handled by libplist and nlohmann::json values. read
 * loads the whole file into memory, lets libplist parse it, requires a dictionary at the root, and
 * converts it recursively with toJson. toXml goes the other way through toPlist and asks libplist
 * for XML text. Plist owns each libplist tree, so the tree is freed when the function leaves,
 * including when it throws.
 */
#include "qvcodesign/EntitlementsFile.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace qvcodesign {

namespace {

// Deleter that lets unique_ptr release a libplist node with plist_free.
struct PlistFree { void operator()(plist_t p) const { plist_free(p); } };
using Plist = std::unique_ptr<void, PlistFree>;

// Converts one node recursively. Strings and keys that libplist hands back are heap copies, so
// they are copied into std::string and released with std::free.
nlohmann::json toJson(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return value;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        char* value = nullptr;
        plist_get_string_val(node, &value);
        // A null string value becomes an empty JSON string.
        std::string text(value != nullptr ? value : "");
        std::free(value);
        return text;
    }
    case PLIST_ARRAY: {
        nlohmann::json array = nlohmann::json::array();
        for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
            array.push_back(toJson(plist_array_get_item(node, i)));
        return array;
    }
    case PLIST_DICT: {
        nlohmann::json object = nlohmann::json::object();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        while (true) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            // A null key means the iterator has passed the last entry, which ends the loop.
            if (key == nullptr)
                break;
            std::string name(key);
            std::free(key);
            object[name] = toJson(value);
        }
        std::free(iterator);
        return object;
    }
    default:
        // Node kinds not listed above, such as dates or data, are refused, so read throws
        // runtime_error for an entitlement holding a <data> value.
        throw std::runtime_error("entitlement values may only be booleans, integers, reals, strings, arrays and dictionaries");
    }
}

// Inverse of toJson. Each child node created here is handed to its parent array or dictionary, so
// only the returned root needs an owner.
plist_t toPlist(const nlohmann::json& value)
{
    if (value.is_boolean())
        return plist_new_bool(value.get<bool>());
    if (value.is_number_integer())
        return plist_new_uint(value.get<std::uint64_t>());
    if (value.is_number_float())
        return plist_new_real(value.get<double>());
    if (value.is_string())
        return plist_new_string(value.get<std::string>().c_str());
    if (value.is_array()) {
        plist_t array = plist_new_array();
        for (const auto& item : value)
            plist_array_append_item(array, toPlist(item));
        return array;
    }
    // Any value not matched above is written as a dictionary built from its key/value items.
    plist_t dictionary = plist_new_dict();
    for (const auto& [key, item] : value.items())
        plist_dict_set_item(dictionary, key.c_str(), toPlist(item));
    return dictionary;
}

} // namespace

nlohmann::json EntitlementsFile::read(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot read the entitlements file " + file.string());
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    plist_t root = nullptr;
    // Accepts both XML and binary property lists. If parsing fails, root stays null and is refused
    // just below.
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    Plist owner(root);
    // A valid property list whose root is not a dictionary, such as <plist><array/></plist>, is
    // refused here.
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT)
        throw std::runtime_error("the entitlements file " + file.string() + " is not a property-list dictionary");
    return toJson(root);
}

std::string EntitlementsFile::toXml(const nlohmann::json& entitlements)
{
    Plist root(toPlist(entitlements));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    // The XML is copied using its reported length before libplist's buffer is freed.
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

} // namespace qvcodesign
