/*
 * Checks that UniqueFd closes the descriptor it holds when reset, replaced or destroyed, gives
 * ownership away on move and release, opens files close-on-exec, and keeps errno from a failed
 * open.
 */
#include "platform/posix/UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

using platform::posix::UniqueFd;

bool isOpen(int fd)
{
    // F_GETFD fails with EBADF on a closed descriptor, so a negative result means it is no longer
    // open.
    return ::fcntl(fd, F_GETFD) >= 0;
}

TEST(UniqueFd, ClosesWhatItHoldsWhenItGoesOrTakesAnother)
{
    int first = -1;
    int second = -1;
    {
        UniqueFd owner = UniqueFd::open("/dev/null", O_RDONLY);
        first = owner.get();
        // Taking a new descriptor must close the one held before.
        owner.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        second = owner.get();
        EXPECT_FALSE(isOpen(first));
        UniqueFd moved = std::move(owner);
        // A moved-from owner holds nothing and so closes nothing.
        EXPECT_FALSE(owner.valid());
        EXPECT_EQ(moved.get(), second);
        EXPECT_TRUE(isOpen(second));
    }
    // Leaving the scope destroys `moved`, which closes the second descriptor.
    EXPECT_FALSE(isOpen(second));
}

TEST(UniqueFd, ReleasedDescriptorStaysOpen)
{
    UniqueFd owner = UniqueFd::open("/dev/null", O_RDONLY);
    const int fd = owner.release();
    // After release the owner no longer holds the descriptor, so this reset closes nothing.
    owner.reset();
    EXPECT_TRUE(isOpen(fd));
    ::close(fd);
}

TEST(UniqueFd, OpensCloseOnExec)
{
    const UniqueFd owner = UniqueFd::open("/dev/null", O_RDONLY);
    ASSERT_TRUE(owner.valid());
    // Only O_RDONLY is passed, so FD_CLOEXEC must come from open itself.
    EXPECT_EQ(::fcntl(owner.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST(UniqueFd, FileThatCannotBeOpenedLeavesItInvalidWithErrno)
{
    const UniqueFd owner = UniqueFd::open("/nonexistent/file", O_RDONLY);
    EXPECT_FALSE(owner.valid());
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
