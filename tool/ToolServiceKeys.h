#pragma once

#include "core/CoreServiceKeys.h"

namespace tool::keys {

/// The tool's own name for the extension manager.
inline constexpr platform::di::ServiceKey<core::QVBrowserExtensionManaging> browserExtensionInstaller{
    "browserExtensionInstaller"};

} // namespace tool::keys
