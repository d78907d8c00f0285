#pragma once

namespace core {

/// Registers the core's services in the shared container: "fileManager".
void registerCoreServices();

} // namespace core
