/*
 * Registers a factory that makes the browser extension manager under the tool's own key, with the
 * container's unique scope.
 */
#include "qvinstaller/ToolRegistrations.h"

#include "core/QVBrowserExtensionManager.h"

#include "platform/di/Container.h"
#include "qvinstaller/ToolServiceKeys.h"

namespace qvinstaller {

void registerToolServices()
{
    platform::di::Container::shared().registerFactory(
        keys::browserExtensionInstaller, [] { return std::make_shared<core::QVBrowserExtensionManager>(); },
        platform::di::Scope::unique);
}

} // namespace qvinstaller
