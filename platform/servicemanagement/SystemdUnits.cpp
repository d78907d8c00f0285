/*
 * Turns a blessed job's launchd property list into systemd unit text. make reads the label,
 * program and Mach services, and builds a socket unit with one stream socket per service. It also
 * builds a service unit that requires that socket unit, and collects the socket paths. Every value
 * written into a unit goes through unitValue first, and the program and the environment assignment
 * are also put in quotes by quoted. A missing or unusable entry throws invalidPlist.
 */
#include "platform/servicemanagement/SystemdUnits.h"

#include "platform/servicemanagement/BundledHelper.h"
#include "platform/servicemanagement/ServiceManagementError.h"

namespace platform::servicemanagement {

namespace {

// A missing key, a value that is not a string and an empty string all throw invalidPlist naming
// the key. The returned reference points into plist, so plist must outlive it.
const std::string& requiredString(const PropertyList& plist, const char* key)
{
    const PropertyList* value = plist.find(key);
    if (value == nullptr || value->string() == nullptr || value->string()->empty())
        throw serviceManagementError(SMErrorCode::invalidPlist, std::string("The launchd property list has no ") + key);
    return *value->string();
}

// A key that is absent or not a boolean counts as false.
bool flag(const PropertyList& plist, const char* key)
{
    const PropertyList* value = plist.find(key);
    return value != nullptr && value->boolean().value_or(false);
}

// Unit files expand '%' specifiers and end a value at a line break.
std::string unitValue(const std::string& text)
{
    // Each '%' is doubled, so 50%done becomes 50%%done. A tab, a newline or DEL throws
    // invalidPlist rather than being escaped.
    std::string escaped;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw serviceManagementError(SMErrorCode::invalidPlist, "A control character in a unit value");
        escaped += c == '%' ? "%%" : std::string(1, c);
    }
    return escaped;
}

// Escapes after unitValue, so the backslashes added here are never doubled. The text a"b becomes
// "a\"b", with the surrounding quotes.
std::string quoted(const std::string& text)
{
    std::string escaped = "\"";
    for (const char c : unitValue(text))
        escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return escaped + "\"";
}

} // namespace

SystemdUnits SystemdUnits::make(const PropertyList& launchdPlist, const std::filesystem::path& platformRoot)
{
    const std::string& label = requiredString(launchdPlist, "Label");
    const std::string& program = requiredString(launchdPlist, "Program");
    const PropertyList* services = launchdPlist.find("MachServices");
    // A MachServices entry that is absent, not a dictionary or empty is refused, since the socket
    // unit would then listen on nothing.
    if (services == nullptr || services->dictionary() == nullptr || services->dictionary()->empty())
        throw serviceManagementError(SMErrorCode::invalidPlist, "The launchd property list publishes no service");

    SystemdUnits units;
    units.socketUnit = "# Made when " + unitValue(label) + " was blessed. The service starts when a client connects.\n"
                       "[Unit]\nDescription=" + unitValue(label) + " socket\n\n[Socket]\n";
    for (const auto& [service, enabled] : *services->dictionary()) {
        // Each service name must pass isPlainLabel before it becomes part of a socket file name.
        if (!isPlainLabel(service))
            throw serviceManagementError(SMErrorCode::invalidPlist, "Not a service name: " + service);
        // For root /srv/r and service com.x.d the socket is /srv/r/run/com.x.d.sock. The sockets
        // keep the dictionary's order.
        units.sockets.push_back(platformRoot / "run" / (service + ".sock"));
        units.socketUnit += "ListenStream=" + unitValue(units.sockets.back().string()) + "\n";
    }
    // Anyone may connect; the daemon itself checks who its clients are.
    units.socketUnit += "SocketMode=0666\n\n[Install]\nWantedBy=sockets.target\n";

    units.serviceUnit = "# Made when " + unitValue(label) + " was blessed.\n[Unit]\nDescription=" + unitValue(label)
                        + "\nRequires=" + unitValue(label) + ".socket\n\n[Service]\nExecStart=" + quoted(program) + "\n";
    // Only a root other than / is handed to the daemon, as a single quoted QV_PLATFORM_ROOT
    // assignment.
    if (platformRoot != "/")
        units.serviceUnit += "Environment=" + quoted("QV_PLATFORM_ROOT=" + platformRoot.string()) + "\n";
    units.serviceUnit += std::string("Restart=") + (flag(launchdPlist, "KeepAlive") ? "always" : "no") + "\n";
    // Without RunAtLoad the service unit gets no [Install] section and starts only when a client
    // connects to its socket.
    if (flag(launchdPlist, "RunAtLoad"))
        units.serviceUnit += "\n[Install]\nWantedBy=multi-user.target\n";
    return units;
}

} // namespace platform::servicemanagement
