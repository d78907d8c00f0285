#include "daemon/interface/VersionProvider.h"

#include "platform/foundation/Bundle.h"

namespace qvdaemon {

namespace {
std::string infoString(const char* key, const char* fallback)
{
    const platform::PropertyList* value = platform::Bundle::main().object(key);
    // A missing key and a non-string value both give the fallback.
    if (value == nullptr || value->string() == nullptr)
        return fallback;
    return *value->string();
}
} // namespace

std::string VersionProvider::currentVersion() const
{
    return infoString("CFBundleShortVersionString", unknownVersion);
}

std::string VersionProvider::copyright() const
{
    return infoString("NSHumanReadableCopyright", fallbackCopyright);
}

} // namespace qvdaemon
