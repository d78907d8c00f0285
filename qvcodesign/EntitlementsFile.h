#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace qvcodesign {

/// Entitlements between their XML property-list files and the dictionary a code directory carries.
class EntitlementsFile {
public:
    /// The dictionary of an XML (or binary) property list file; booleans, integers, reals, strings,
    /// arrays and dictionaries. Throws std::runtime_error for other files or value kinds.
    static nlohmann::json read(const std::filesystem::path& file);

    /// The dictionary as an XML property list, for display.
    static std::string toXml(const nlohmann::json& entitlements);
};

} // namespace qvcodesign
