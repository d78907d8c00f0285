/*
 * Reads the `Desktop Entry` group of a key file into a DesktopEntry and answers from it whether
 * the entry is installed, which types it handles and which command lines open the given addresses.
 * Values arrive with KeyFile's string escapes applied, and ExecLine splits and expands the Exec
 * value.
 */
#include "platform/workspace/DesktopEntry.h"

#include "platform/workspace/KeyFile.h"
#include "platform/workspace/ProgramSearch.h"
#include "platform/workspace/WorkspaceError.h"

#include <algorithm>

namespace platform::workspace {

namespace {
constexpr const char* group = "Desktop Entry";
}

std::optional<DesktopEntry> DesktopEntry::load(const std::filesystem::path& path)
{
    const auto loaded = KeyFile::load(path);
    if (!loaded || !loaded->hasGroup(group))
        return std::nullopt;
    const KeyFile& file = *loaded;
    DesktopEntry entry;
    entry.path_ = path;
    // Missing keys take empty values, so a file without Type is no application. Exec and TryExec
    // stay optional so that their absence can be told apart from an empty value.
    entry.type_ = file.string(group, "Type").value_or("");
    entry.hidden_ = file.boolean(group, "Hidden").value_or(false);
    entry.exec_ = file.string(group, "Exec");
    entry.tryExec_ = file.string(group, "TryExec");
    entry.mimeTypes_ = file.stringList(group, "MimeType");
    entry.name_ = file.string(group, "Name").value_or("");
    entry.icon_ = file.string(group, "Icon").value_or("");
    return entry;
}

bool DesktopEntry::programsExist() const
{
    if (tryExec_ && !ProgramSearch::isInstalled(*tryExec_))
        return false;
    if (!exec_)
        return true;
    try {
        // parse never returns an empty argument list, so front() is the program. An Exec line that
        // fails to parse counts as a missing program.
        return ProgramSearch::isInstalled(ExecLine::parse(*exec_).arguments().front());
    } catch (const Error&) {
        return false;
    }
}

bool DesktopEntry::supports(const std::string& mimeType) const
{
    return std::ranges::find(mimeTypes_, mimeType) != mimeTypes_.end();
}

std::vector<std::vector<std::string>> DesktopEntry::commandLines(const std::vector<std::string>& urls) const
{
    if (!isApplication())
        throw WorkspaceError::notAnApplication(path_.string() + " is not an application");
    if (!exec_)
        throw WorkspaceError::notAnApplication(path_.string() + " has no Exec line");
    return ExecLine::parse(*exec_).commandLines(urls, {name_, icon_, path_.string()});
}

} // namespace platform::workspace
