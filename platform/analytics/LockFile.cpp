#include "platform/analytics/LockFile.h"

#include "platform/analytics/AnalyticsLog.h"
#include "platform/foundation/Error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform::analytics {

LockFile::LockFile(std::filesystem::path path) : path_(std::move(path))
{
    descriptor_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0) {
        analyticsLog().error("Could not open the analytics queue lock %{public}s: %{public}@",
                             {path_.string(), Error::posix(errno)});
    }
}

LockFile::~LockFile()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool LockFile::tryLockExclusive()
{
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
    if (descriptor_ >= 0) {
        ::flock(descriptor_, LOCK_UN);
    }
}

bool LockFile::lock(int operation)
{
    if (descriptor_ < 0) {
        return false;
    }
    int result = 0;
    while ((result = ::flock(descriptor_, operation)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

} // namespace platform::analytics
