/*
 * Registers, in the shared container, a factory that answers the tool's browserExtensionInstaller
 * key with a newly made QVBrowserExtensionManager.
 */
#include "tool/ToolRegistrations.h"

#include "core/QVBrowserExtensionManager.h"

#include "platform/di/Container.h"
#include "tool/ToolServiceKeys.h"

namespace tool {

void registerToolServices()
{
    platform::di::Container::shared().registerFactory(
        keys::browserExtensionInstaller, [] { return std::make_shared<core::QVBrowserExtensionManager>(); },
        platform::di::Scope::unique);
}

} // namespace tool
