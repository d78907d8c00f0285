/*
 * Turns a captured failure into the platform error that a reply carries, by rethrowing it and
 * matching its type.
 */
#include "daemon/ReplyError.h"

#include "core/QVBrowserExtensionManager.h"

namespace qvdaemon {

platform::Error replyError(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::Error& error) {
        return error;
    } catch (const core::QVBrowserExtensionManager::Error& error) {
        // The code is the failure's case as a number.
        return platform::Error(extensionManagerErrorDomain, static_cast<long>(error.errorCase()), error.what());
    } catch (const std::exception& error) {
        // Any other std::exception gets code 1.
        return platform::Error(requestErrorDomain, 1, error.what());
    }
}

} // namespace qvdaemon
