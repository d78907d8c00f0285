/*
 * Builds a throwaway platform root and application bundles for blessing tests, and inspects what a
 * blessing left there. The constructor makes the root look like a system root: mode 0755, with the
 * build's trusted anchors under Library/Security. makeBundle then assembles numbered bundles in a
 * second temporary folder from build outputs. probe starts a bundle's program with
 * QV_PLATFORM_ROOT naming the root, and handshake and files look at the result through the same
 * root. The destructor hands the blessed helper's path to JobStarter::stopOlderInstances.
 */
#include "BlessTestBed.h"

#include "platform/servicemanagement/JobStarter.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace platform::servicemanagement::testing {

namespace fs = std::filesystem;

BlessTestBed::BlessTestBed()
{
    // The root stands for "/": root's and writable by no one else, as blessing demands.
    ::chmod(root().c_str(), 0755);
    ::chmod(bundles_.path().c_str(), 0755);
    // The folder must exist before the anchors are copied in. copy_file throws when its target
    // exists, so the copy can only work in a fresh root.
    fs::create_directories(root() / "Library/Security");
    fs::copy_file(buildFolder() / "codesign/QVTrustedAnchors.pem", root() / "Library/Security/QVTrustedAnchors.pem");
}

BlessTestBed::~BlessTestBed()
{
    // The destructor body runs before the members' destructors delete the temporary folders, so
    // the helper's path still exists when it is handed over.
    JobStarter::stopOlderInstances(blessedHelper());
}

fs::path BlessTestBed::blessedHelper() const
{
    return root() / "Library/PrivilegedHelperTools" / daemonLabel;
}

fs::path BlessTestBed::makeBundle(const fs::path& helper, const std::string& probe)
{
    // The pre-increment numbers bundles from 1, so successive calls on one bed make
    // Installer1.app, Installer2.app and so on, never the same folder twice.
    const fs::path bundle = bundles_.path() / ("Installer" + std::to_string(++bundleCount_) + ".app");
    fs::create_directories(bundle / "Contents/MacOS");
    fs::create_directories(bundle / "Contents/Library/LaunchServices");
    // A relative name is looked up among the built test programs, while an absolute path such as
    // /bin/sh is copied as it is.
    const fs::path program = fs::path(probe).is_absolute() ? fs::path(probe) : buildFolder() / "platform/servicemanagement/tests" / probe;
    fs::copy_file(program, bundle / "Contents/MacOS/QVInstallerApp");
    fs::copy_file(buildFolder() / "app/QVInstallerApp.app/Contents/Info.plist", bundle / "Contents/Info.plist");
    // An empty helper path makes a bundle with no bundled daemon.
    if (!helper.empty())
        fs::copy_file(helper, bundle / "Contents/Library/LaunchServices" / daemonLabel);
    // Folders and the programs directly under MacOS get 0755 and every other file 0644, so nothing
    // in the bundle is writable by group or others, whatever the umask gave it.
    for (const auto& entry : fs::recursive_directory_iterator(bundle))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : (entry.path().parent_path().filename() == "MacOS" ? 0755 : 0644));
    return bundle;
}

void BlessTestBed::weakenHelperRequirement(const fs::path& bundle, InfoPlistEdit edit)
{
    const fs::path info = bundle / "Contents/Info.plist";
    std::string text;
    {
        std::ifstream file(info);
        text.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::string key = std::string("<key>") + daemonLabel + "</key>";
    // This takes the first <string> after the daemon's key. If the key is absent, the inner find
    // gives npos, the outer find from npos gives npos too, and the check below throws.
    const auto start = text.find("<string>", text.find(key));
    const auto end = text.find("</string>", start);
    if (start == std::string::npos || end == std::string::npos)
        throw std::runtime_error("the Info.plist names no requirement for the daemon");
    // 8 is the length of "<string>", so only the text between the tags is replaced. The quotes are
    // written as entities because the value sits inside XML.
    text.replace(start + 8, end - start - 8, std::string("anchor apple generic and identifier &quot;") + daemonLabel + "&quot;");
    // rewriteInPlace truncates and rewrites the same file. replaceFile writes a sibling and
    // renames it over the original, so the path then names a different file.
    if (edit == InfoPlistEdit::rewriteInPlace) {
        std::ofstream(info, std::ios::trunc) << text;
        return;
    }
    const fs::path replacement = bundle / "Contents/Info.plist.new";
    std::ofstream(replacement) << text;
    fs::rename(replacement, info);
}

std::unique_ptr<TestProcess> BlessTestBed::probe(const fs::path& bundle, const std::vector<std::string>& wrap) const
{
    std::vector<std::string> command = wrap;
    // The wrap words come first and the bundle's program last, so a wrapper such as setpriv or env
    // is what runs it.
    command.push_back((bundle / "Contents/MacOS/QVInstallerApp").string());
    return std::make_unique<TestProcess>(command, std::map<std::string, std::string>{{"QV_PLATFORM_ROOT", root().string()}});
}

std::string BlessTestBed::handshake() const
{
    TestProcess client({(buildFolder() / "daemon/tests/qvdaemon_test_client").string()},
                       std::map<std::string, std::string>{{"QV_PLATFORM_ROOT", root().string()}});
    client.write("handshake\n");
    // A missing line becomes "(no answer)", so a failed comparison shows readable text.
    return client.readLine().value_or("(no answer)");
}

std::map<std::string, std::uintmax_t> BlessTestBed::files() const
{
    std::map<std::string, std::uintmax_t> found;
    for (const auto& entry : fs::recursive_directory_iterator(root()))
        if (!entry.is_directory())
            found[fs::relative(entry.path(), root()).string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return found;
}

} // namespace platform::servicemanagement::testing
