#pragma once

#include "platform/foundation/Error.h"

#include <exception>

namespace qvdaemon {

/// The domain of the installer core's own failures when they cross to the application; the code is the
/// failure's case and the message its name ("fileCreationError").
inline constexpr const char* extensionManagerErrorDomain = "QVInstallerCore.QVBrowserExtensionManager.Error";
/// The domain of any other failure of a request, whose message is the failure's text.
inline constexpr const char* requestErrorDomain = "com.quorvel.QVInstallerApp.qvinstallerd";

/// The platform error that a failed request answers with. A platform error (a file error of the core)
/// travels as it is. Rethrows what is not a std::exception.
platform::Error replyError(const std::exception_ptr& failure);

} // namespace qvdaemon
