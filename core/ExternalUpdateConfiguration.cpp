/*
 * Maps the external-update descriptor's single coding key to and from its JSON member name, with
 * both directions using one string constant.
 */
#include "core/ExternalUpdateConfiguration.h"

namespace core {

namespace {
constexpr std::string_view externalUpdateUrlKey = "external_update_url";
}

std::optional<ExternalUpdateCodingKeys> codingKey(std::string_view stringValue)
{
    if (stringValue == externalUpdateUrlKey)
        return ExternalUpdateCodingKeys::external_update_url;
    return std::nullopt;
}

std::optional<ExternalUpdateCodingKeys> codingKey(int)
{
    return std::nullopt;
}

// The enum has one enumerator, so this always returns the same name.
std::string_view stringValue(ExternalUpdateCodingKeys)
{
    return externalUpdateUrlKey;
}

} // namespace core
