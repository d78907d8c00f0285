#pragma once

#include "platform/analytics/PrivateFile.h"

#include <filesystem>

namespace platform::analytics {

/// An advisory lock (flock) on a file that exists only to be locked. Each LockFile is an open file
/// of its own, so two of them exclude each other in one process as in two.
class LockFile {
public:
    /// Opens, creating it when needed; a file that cannot be opened is logged and never locks.
    explicit LockFile(const std::filesystem::path& path);
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    /// Takes the lock for this file alone without waiting; true when it is (or already was) held.
    bool tryLockExclusive();
    /// Waits for the lock, shared with other shared holders or alone; false when the file is unusable.
    bool lockShared();
    bool lockExclusive();
    void unlock();

private:
    bool lock(int operation);

    PrivateFile file_;
};

} // namespace platform::analytics
