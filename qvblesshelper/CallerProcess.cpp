/*
 * Pins the parent process. parent opens a pidfd and the parent's executable through /proc first,
 * and only then confirms the parent still lives, so later checks refer to that same process even
 * if its pid is reused. The move constructor hands both descriptors over and leaves -1 behind, so
 * the destructor closes each descriptor only once.
 */
#include "qvblesshelper/CallerProcess.h"

#include "platform/servicemanagement/ServiceManagementError.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace qvblesshelper {

using namespace platform::servicemanagement;

CallerProcess CallerProcess::parent()
{
    CallerProcess caller;
    caller.pid_ = ::getppid();
    // pidfd_open is reached through syscall; a negative result is refused together with the other
    // failures below.
    caller.pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, caller.pid_, 0));
    const std::string exe = "/proc/" + std::to_string(caller.pid_) + "/exe";
    caller.executable_ = ::open(exe.c_str(), O_RDONLY | O_CLOEXEC);
    std::error_code error;
    caller.executablePath_ = std::filesystem::read_symlink(exe, error);
    // stillCalling runs after both opens, so a parent that exited before the pidfd was taken is
    // refused. That exit changes what getppid returns.
    if (caller.pidfd_ < 0 || caller.executable_ < 0 || error || !caller.stillCalling())
        throw serviceManagementError(SMErrorCode::internalFailure, "The calling process went away");
    return caller;
}

CallerProcess::CallerProcess(CallerProcess&& other) noexcept
    : pid_(other.pid_), pidfd_(std::exchange(other.pidfd_, -1)), executable_(std::exchange(other.executable_, -1)),
      executablePath_(std::move(other.executablePath_))
{
}

CallerProcess::~CallerProcess()
{
    if (pidfd_ >= 0)
        ::close(pidfd_);
    if (executable_ >= 0)
        ::close(executable_);
}

std::filesystem::path CallerProcess::bundlePath() const
{
    const auto macOS = executablePath_.parent_path();
    const auto contents = macOS.parent_path();
    // For /Applications/X.app/Contents/MacOS/x the three checks see MacOS, Contents and .app, and
    // /Applications/X.app is returned. Any other layout throws toolNotValid.
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" || contents.parent_path().extension() != ".app")
        throw serviceManagementError(SMErrorCode::toolNotValid, "The caller runs from no application bundle");
    return contents.parent_path();
}

bool CallerProcess::stillCalling() const
{
    pollfd exited{pidfd_, POLLIN, 0};
    // A zero timeout makes poll a non-blocking probe: the pidfd becomes readable once the process
    // exits, so 0 ready descriptors means it still runs. getppid must also still return the pinned
    // pid.
    return ::poll(&exited, 1, 0) == 0 && ::getppid() == pid_;
}

} // namespace qvblesshelper
