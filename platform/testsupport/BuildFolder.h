#pragma once

#include <filesystem>

namespace platform::testing {

/// The build folder of the tree, which CTest passes to every test (QV_BUILD_DIR); throws when it is not set.
std::filesystem::path buildFolder();

} // namespace platform::testing
