#pragma once

namespace qvinstaller {

/// Registers the tool's services in the shared container: "browserExtensionInstaller".
void registerToolServices();

} // namespace qvinstaller
