#pragma once

#include <filesystem>

namespace platform {

/// The folder that stands for `/` in every machine-wide location (`/Library/...`, `/run/...`, the
/// code-signing anchors). `QV_PLATFORM_ROOT` moves it; read on every call so tests can change it.
std::filesystem::path platformRoot();

/// `relative` (written as an absolute machine path such as "/Library/Foo") under the platform root.
std::filesystem::path underPlatformRoot(const std::filesystem::path& machinePath);

} // namespace platform
