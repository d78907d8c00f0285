#include "core/CoreRegistrations.h"

#include "core/CoreServiceKeys.h"
#include "core/PlatformFileManager.h"

#include "platform/di/Container.h"

namespace core {

void registerCoreServices()
{
    // Every resolution hands out the one process-wide file manager, held by nobody in particular.
    platform::di::Container::shared().registerFactory(keys::fileManager, [] {
        static PlatformFileManager defaultManager;
        return std::shared_ptr<FileManagerProtocol>(std::shared_ptr<void>(), &defaultManager);
    });
}

} // namespace core
