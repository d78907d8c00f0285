/*
 * Builds the test XDG desktop: the constructor creates the folders, points the XDG variables at
 * them and writes the recorder script. writeBrowser adds a MimeType line to writeApplication's
 * lines, which hands them to writeEntry, and every file goes through writeFile. A launched entry
 * runs the recorder, whose output recordedArguments reads back.
 */
#include "platform/workspace/tests/XdgFixture.h"

#include "platform/foundation/Error.h"
#include "platform/workspace/RunningApplication.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace platform::workspace::testing {

XdgFixture::XdgFixture()
{
    for (const auto& folder : {dataHome(), dataDir(0), dataDir(1), configHome(), configDir(), folder_ / "home", folder_ / "bin"})
        std::filesystem::create_directories(folder);

    setenv("HOME", (folder_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    // dataDir(0) is listed first, so it takes precedence over dataDir(1).
    setenv("XDG_DATA_DIRS", (dataDir(0).string() + ":" + dataDir(1).string()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
    setenv("XDG_CONFIG_DIRS", configDir().c_str(), 1);
    // Unsetting these keeps the host's desktop session from choosing desktop-specific lists or the
    // way xdg-open finds a browser.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX"})
        unsetenv(variable);

    // Each argument is written NUL-terminated into a .partial file that is then renamed. The
    // recording therefore appears only when complete, which recordedArguments needs because it
    // waits only for the file to exist.
    writeFile(recorder(), "#!/bin/sh\n"
                          "printf '%s\\0' \"$@\" > '" + recording().string() + ".partial'\n"
                          "mv '" + recording().string() + ".partial' '" + recording().string() + "'\n");
    // owner_all makes the script executable by its owner and removes all other permission bits.
    std::filesystem::permissions(recorder(), std::filesystem::perms::owner_all);
}

std::filesystem::path XdgFixture::writeEntry(const std::filesystem::path& dataFolder, const std::string& relativePath,
                                             const std::vector<std::string>& lines) const
{
    std::string text = "[Desktop Entry]\n";
    for (const auto& line : lines)
        text += line + "\n";
    const auto path = dataFolder / "applications" / relativePath;
    writeFile(path, text);
    return path;
}

std::filesystem::path XdgFixture::writeApplication(const std::filesystem::path& dataFolder, const std::string& relativePath,
                                                   const std::vector<std::string>& extraLines) const
{
    std::vector<std::string> lines{"Type=Application", "Name=Fake Browser", "Exec=" + recorder().string() + " %u"};
    lines.insert(lines.end(), extraLines.begin(), extraLines.end());
    return writeEntry(dataFolder, relativePath, lines);
}

std::filesystem::path XdgFixture::writeBrowser(const std::filesystem::path& dataFolder, const std::string& relativePath,
                                               const std::vector<std::string>& extraLines) const
{
    // The lines end up as Type, Name, Exec, then MimeType, then any extra lines.
    std::vector<std::string> lines{"MimeType=x-scheme-handler/http;x-scheme-handler/https;"};
    lines.insert(lines.end(), extraLines.begin(), extraLines.end());
    return writeApplication(dataFolder, relativePath, lines);
}

void XdgFixture::writeMimeApps(const std::filesystem::path& folder, const std::string& fileName, const std::string& text) const
{
    writeFile(folder / fileName, text);
}

bool XdgFixture::refreshMimeInfoCaches() const
{
    for (const auto& folder : {dataHome(), dataDir(0), dataDir(1)}) {
        std::filesystem::create_directories(folder / "applications");
        try {
            // update-desktop-database runs to completion. A missing program surfaces as a thrown
            // Error, and a non-zero exit stops before the remaining folders.
            const int status = RunningApplication::launch({"update-desktop-database", (folder / "applications").string()}).waitUntilExit();
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return false;
        } catch (const Error&) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> XdgFixture::recordedArguments() const
{
    // The recorder runs in another process; give it up to a minute to appear.
    for (int attempt = 0; attempt < 600 && !std::filesystem::exists(recording()); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream input(recording(), std::ios::binary);
    std::vector<std::string> arguments;
    // Each argument ends with a NUL, so empty arguments survive and nothing is read after the last
    // one; a recording that never appeared gives no arguments.
    for (std::string argument; std::getline(input, argument, '\0');)
        arguments.push_back(argument);
    return arguments;
}

void XdgFixture::writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps CR characters as written, and an existing file is truncated.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace platform::workspace::testing
