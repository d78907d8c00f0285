#include "platform/xpc/SetGroupIdentity.h"

#include "platform/foundation/Error.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace platform::xpc {

namespace {

// What a desktop program reads from its environment and no one can turn into code it runs.
constexpr std::array kept{
    "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "HOME", "LANG", "LANGUAGE",
    "LIBGL_ALWAYS_SOFTWARE", "LOGNAME", "PATH", "QSG_RHI_BACKEND", "QT_ACCESSIBILITY", "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_IM_MODULE", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_QPA_PLATFORM",
    "QT_QPA_PLATFORMTHEME", "QT_QUICK_BACKEND", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_XCB_GL_INTEGRATION",
    "QV_LOG_LEVEL", "QV_PLATFORM_ROOT", "TZ", "USER", "WAYLAND_DISPLAY", "XAUTHORITY", "XMODIFIERS",
    "all_proxy", "ALL_PROXY", "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
};
constexpr std::array keptPrefixes{"LC_", "XDG_"};

bool isKept(std::string_view name)
{
    return std::find(kept.begin(), kept.end(), name) != kept.end()
           || std::any_of(keptPrefixes.begin(), keptPrefixes.end(), [name](std::string_view prefix) { return name.starts_with(prefix); });
}

void keepOnlyDesktopEnvironment()
{
    std::vector<std::string> dropped;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        if (!isKept(name))
            dropped.emplace_back(name);
    }
    for (const auto& name : dropped)
        ::unsetenv(name.c_str());
}

/// The thread that holds the group, and the one connection it is asked to make at a time.
struct Holder {
    std::mutex oneAtATime;
    std::mutex mutex;
    std::condition_variable changed;
    int socket = -1;
    const sockaddr* address = nullptr;
    socklen_t length = 0;
    bool asked = false;
    int result = 0;
    int error = 0;

    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return asked; });
            do {
                result = ::connect(socket, address, length);
            } while (result != 0 && errno == EINTR);
            error = result != 0 ? errno : 0;
            asked = false;
            changed.notify_all();
        }
    }
};

// Made once, before any other thread, and never destroyed: connections may be made until the end.
Holder* holder = nullptr;

void* holdGroup(void*)
{
    holder->serve();
    return nullptr;
}

} // namespace

void SetGroupIdentity::adopt()
{
    gid_t real = 0;
    gid_t effective = 0;
    gid_t saved = 0;
    if (::getresgid(&real, &effective, &saved) != 0 || effective == real || holder != nullptr)
        return;
    keepOnlyDesktopEnvironment();
    holder = new Holder;
    // Signals go to the other threads; this one only connects.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    const int made = ::pthread_create(&thread, nullptr, holdGroup, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (made != 0)
        throw platform::Error::posix(made);
    ::pthread_detach(thread);
    // The raw call changes this thread alone; the C library's would change every thread.
    if (::syscall(SYS_setresgid, real, real, real) != 0)
        throw platform::Error::posix(errno);
}

bool SetGroupIdentity::isHeld()
{
    return holder != nullptr;
}

int SetGroupIdentity::connect(int socket, const sockaddr* address, socklen_t length)
{
    if (holder == nullptr)
        return ::connect(socket, address, length);
    const std::lock_guard oneAtATime(holder->oneAtATime);
    std::unique_lock lock(holder->mutex);
    holder->socket = socket;
    holder->address = address;
    holder->length = length;
    holder->asked = true;
    holder->changed.notify_all();
    holder->changed.wait(lock, [] { return !holder->asked; });
    errno = holder->error;
    return holder->result;
}

} // namespace platform::xpc
