/*
 * Locks through flock on a PrivateFile opened read-write and created when missing. Every lock
 * request goes through `lock`, which refuses on an unopened file.
 */
#include "platform/analytics/LockFile.h"

#include "platform/analytics/AnalyticsLog.h"
#include "platform/foundation/Error.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace platform::analytics {

LockFile::LockFile(const std::filesystem::path& path) : file_(path, O_RDWR | O_CREAT)
{
    if (!file_.isOpen()) {
        analyticsLog().error("Could not open the analytics queue lock %{public}s: %{public}@",
                             {path.string(), Error::posix(errno)});
    }
}

bool LockFile::tryLockExclusive()
{
    // LOCK_NB makes flock fail at once instead of waiting when another holder has the lock.
    return lock(LOCK_EX | LOCK_NB);
}

bool LockFile::lockShared()
{
    return lock(LOCK_SH);
}

bool LockFile::lockExclusive()
{
    return lock(LOCK_EX);
}

void LockFile::unlock()
{
    if (file_.isOpen()) {
        ::flock(file_.descriptor(), LOCK_UN);
    }
}

bool LockFile::lock(int operation)
{
    if (!file_.isOpen()) {
        return false;
    }
    int result = 0;
    // A signal interrupting the wait (EINTR) repeats the call; any other error gives false.
    while ((result = ::flock(file_.descriptor(), operation)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

} // namespace platform::analytics
