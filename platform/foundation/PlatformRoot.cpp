/*
 * Places machine-wide paths under the folder QV_PLATFORM_ROOT names, or under / when it is unset
 * or empty.
 */
#include "platform/foundation/PlatformRoot.h"

#include <cstdlib>

namespace platform {

std::filesystem::path platformRoot()
{
    const char* root = std::getenv("QV_PLATFORM_ROOT");
    if (root == nullptr || *root == '\0')
        return "/";
    return root;
}

std::filesystem::path underPlatformRoot(const std::filesystem::path& machinePath)
{
    // relative_path drops the leading slash, so "/Library/Foo" under root "/tmp/r" gives
    // "/tmp/r/Library/Foo"; appending an absolute path would replace the root instead.
    return platformRoot() / machinePath.relative_path();
}

} // namespace platform
