/*
 * Finds the account a peer counts against by walking up from the peer's user namespace with
 * NS_GET_PARENT until it reaches the namespace whose parent is this process's, then asking for
 * that namespace's owner uid.
 */
#include "platform/xpc/PeerAccount.h"

#include "platform/posix/UniqueFd.h"

#include <fcntl.h>
#include <linux/nsfs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <string>

namespace platform::xpc {

namespace {

bool sameNamespace(int namespaceFd, const struct stat& own)
{
    struct stat status {};
    return ::fstat(namespaceFd, &status) == 0 && status.st_ino == own.st_ino && status.st_dev == own.st_dev;
}

} // namespace

uid_t peerAccount(pid_t pid, uid_t uid)
{
    struct stat own {};
    if (::stat("/proc/self/ns/user", &own) != 0)
        return uid;
    posix::UniqueFd current(::open(("/proc/" + std::to_string(pid) + "/ns/user").c_str(), O_RDONLY | O_CLOEXEC));
    if (!current.valid() || sameNamespace(current.get(), own))
        return uid;
    // Up from the peer's namespace to the one whose parent is ours: its owner is a user of ours.
    for (;;) {
        // Any failed step answers the uid given, such as a parent beyond what this process may
        // open.
        posix::UniqueFd parent(::ioctl(current.get(), NS_GET_PARENT));
        if (!parent.valid())
            return uid;
        if (sameNamespace(parent.get(), own)) {
            uid_t owner = uid;
            // A failed owner query also falls back to the uid given.
            return ::ioctl(current.get(), NS_GET_OWNER_UID, &owner) == 0 ? owner : uid;
        }
        current = std::move(parent);
    }
}

} // namespace platform::xpc
