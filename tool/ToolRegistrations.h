#pragma once

namespace tool {

/// Registers the tool's services in the shared container: "browserExtensionInstaller".
void registerToolServices();

} // namespace tool
