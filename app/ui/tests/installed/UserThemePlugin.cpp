// A platform theme plugin of a desktop user's own, as a user hands one to any Qt program on its command
// line or in QT_QPA_PLATFORMTHEME. Qt loads it while the application starts; as it loads, it writes to
// the file QV_PLUGIN_REPORT names what a plugin could use: the ids of every thread of the process it
// runs in, and what the daemon answers when it connects straight to it. It makes no theme.
#include <QtCore/QObject>
#include <QtCore/QtPlugin>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* daemonSocket = "/run/com.quorvel.QVInstallerApp.qvinstallerd.sock";

std::string threadIds()
{
    std::ostringstream ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Gid:", 0) == 0)
                ids << "thread " << task.path().filename().string() << " " << line << "\n";
        }
    }
    return ids.str();
}

/// What the daemon sends a process of this user that connects on its own, in hexadecimal.
std::string daemonAnswer()
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, daemonSocket, sizeof address.sun_path - 1);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return "unreachable";
    }
    timeval patience{10, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string hex;
    unsigned char buffer[4096];
    for (ssize_t count; (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
        for (ssize_t i = 0; i < count; ++i) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", buffer[i]);
            hex += digits;
        }
    }
    ::close(socket);
    return hex.empty() ? "nothing" : hex;
}

struct Report {
    Report()
    {
        const char* path = std::getenv("QV_PLUGIN_REPORT");
        if (path == nullptr)
            return;
        std::ofstream(path, std::ios::app) << "ran " << ::getpid() << "\n" << threadIds() << "answer " << daemonAnswer() << "\n";
    }
};

const Report report;

} // namespace

class UserThemePlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "UserThemePlugin.json")
};

#include "UserThemePlugin.moc"
