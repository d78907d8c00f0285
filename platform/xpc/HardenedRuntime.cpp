/*
 * Makes the process non-dumpable through prctl and turns the kernel's refusal into a
 * platform::Error.
 */
#include "platform/xpc/HardenedRuntime.h"

#include "platform/foundation/Error.h"

#include <sys/prctl.h>

#include <cerrno>

namespace platform::xpc {

void enableHardenedRuntime()
{
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        throw platform::Error::posix(errno);
}

} // namespace platform::xpc
