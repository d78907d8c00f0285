/*
 * Reads a string from the bundle's info and falls back to a fixed text; the display name uses it.
 */
#include "app/services/BundleInfo.h"

namespace app {

namespace {

std::string stringOr(const platform::Bundle& bundle, std::string_view key, const char* fallback)
{
    const platform::PropertyList* value = bundle.object(key);
    // A missing key and a value that is not a string both yield the fallback.
    if (value == nullptr || value->string() == nullptr)
        return fallback;
    return *value->string();
}

} // namespace

std::string displayName(const platform::Bundle& bundle)
{
    return stringOr(bundle, "CFBundleDisplayName", "Quorvel Installer");
}

} // namespace app
