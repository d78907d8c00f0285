#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace platform {

/// Writes JSON as the platform's encoder does with default settings: compact, members in the order
/// they were added, every `/` written as `\/`, UTF-8.
std::string encodeJson(const nlohmann::ordered_json& value);

} // namespace platform
