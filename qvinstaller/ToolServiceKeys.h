#pragma once

#include "core/CoreServiceKeys.h"

namespace qvinstaller::keys {

/// The tool's own name for the extension manager.
inline constexpr platform::di::ServiceKey<core::QVBrowserExtensionManaging> browserExtensionInstaller{
    "browserExtensionInstaller"};

} // namespace qvinstaller::keys
