/*
 * Returns QV_BUILD_DIR as a path, and throws rather than return anything when it is unset.
 */
#include "platform/testsupport/BuildFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace platform::testing {

std::filesystem::path buildFolder()
{
    const char* folder = std::getenv("QV_BUILD_DIR");
    if (folder == nullptr)
        throw std::runtime_error("QV_BUILD_DIR is not set");
    return folder;
}

} // namespace platform::testing
