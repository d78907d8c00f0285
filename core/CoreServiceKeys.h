#pragma once

#include "platform/di/ServiceKey.h"

namespace core {

class FileManagerProtocol;
class QVBrowserExtensionManaging;

/// The keys of the core's services in the shared container; the layers above register those the core
/// does not make itself.
namespace keys {
inline constexpr platform::di::ServiceKey<FileManagerProtocol> fileManager{"fileManager"};
inline constexpr platform::di::ServiceKey<QVBrowserExtensionManaging> browserExtensionManager{"browserExtensionManager"};
} // namespace keys

} // namespace core
