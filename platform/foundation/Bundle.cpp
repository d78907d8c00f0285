/*
 * Builds `Bundle` objects from a folder laid out as `X.app/Contents/…`, or, for the running
 * program, from the executable found through `/proc/self/exe`. The info dictionary comes from
 * `Contents/Info.plist`, or for a bare executable from its `__info_plist` ELF section. A missing
 * file, a parse error or a root that is no dictionary all give an empty `PropertyList` rather than
 * an error. `main` builds its bundle once, on first use.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/ElfSection.h"
#include "platform/foundation/Error.h"

#include <cerrno>
#include <fstream>
#include <iterator>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Reading this link gives the running executable's path; opening it opens the running image
// itself.
constexpr const char* runningExecutable = "/proc/self/exe";

// A root that is no dictionary, or bytes that are no property list, count as no info dictionary.
PropertyList infoFrom(std::string_view xml)
{
    // Only `platform::Error` is swallowed; any other exception from parsing still propagates.
    try {
        auto info = PropertyList::fromXml(xml);
        // A parsed list whose root is not a dictionary is dropped like unparsable bytes.
        if (info.dictionary() != nullptr)
            return info;
    } catch (const Error&) {
    }
    return PropertyList{};
}

PropertyList infoFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that is missing or cannot be opened is not an error.
    if (!in)
        return PropertyList{};
    // Reads the whole file into memory before parsing.
    const std::string xml{std::istreambuf_iterator<char>(in), {}};
    return infoFrom(xml);
}

// Only path names are compared, nothing is checked on disk. For example,
// `/opt/X.app/Contents/MacOS/x` is true, while `/usr/bin/x` is false.
bool isBundleExecutable(const fs::path& executable)
{
    const auto macos = executable.parent_path();
    const auto contents = macos.parent_path();
    return macos.filename() == "MacOS" && contents.filename() == "Contents" &&
           contents.parent_path().extension() == ".app";
}

} // namespace

Bundle::Bundle(fs::path bundlePath, PropertyList info, fs::path resourcePath, std::optional<fs::path> executablePath)
    : bundlePath_(std::move(bundlePath)), info_(std::move(info)), resourcePath_(std::move(resourcePath)),
      executablePath_(std::move(executablePath))
{
}

Bundle::Bundle(fs::path bundlePath) : bundlePath_(std::move(bundlePath))
{
    std::error_code error;
    // Uses the filesystem's error when one was reported, otherwise ENOTDIR; the info dictionary is
    // read only after this check.
    if (!fs::is_directory(bundlePath_, error))
        throw Error::posix(error ? error.value() : ENOTDIR);
    info_ = infoFile(bundlePath_ / "Contents/Info.plist");
    resourcePath_ = bundlePath_ / "Contents/Resources";
    // A `CFBundleExecutable` that is missing or not a string leaves `executablePath_` empty.
    if (const auto* name = object("CFBundleExecutable"); name != nullptr && name->string() != nullptr)
        executablePath_ = bundlePath_ / "Contents/MacOS" / *name->string();
}

const Bundle& Bundle::main()
{
    // A function-local static, so the lookup runs once and concurrent first calls wait for it.
    static const Bundle bundle = makeMain();
    return bundle;
}

Bundle Bundle::makeMain()
{
    std::error_code error;
    // The error is ignored: on failure `executable` is empty and the bare-executable branch below
    // runs.
    const fs::path executable = fs::read_symlink(runningExecutable, error);
    if (isBundleExecutable(executable)) {
        const auto contents = executable.parent_path().parent_path();
        // Example: for `/opt/X.app/Contents/MacOS/x` this gives bundle `/opt/X.app`, resources
        // `/opt/X.app/Contents/Resources`, and `x` as the executable.
        return Bundle(contents.parent_path(), infoFile(contents / "Info.plist"), contents / "Resources", executable);
    }
    // Read through the link so that the running image answers even when its file was replaced.
    const auto embedded = readElfSection(runningExecutable, "__info_plist");
    PropertyList info = embedded ? infoFrom(std::string_view(reinterpret_cast<const char*>(embedded->data()), embedded->size()))
                                 : PropertyList{};
    std::optional<fs::path> executablePath;
    // Left empty when the link could not be read, rather than holding an empty path.
    if (!executable.empty())
        executablePath = executable;
    // For a bare executable, the bundle path and the resource path are both its folder.
    return Bundle(executable.parent_path(), std::move(info), executable.parent_path(), std::move(executablePath));
}

std::optional<std::string> Bundle::bundleIdentifier() const
{
    const auto* value = object("CFBundleIdentifier");
    // A key whose value is not a string counts as absent.
    if (value == nullptr || value->string() == nullptr)
        return std::nullopt;
    return *value->string();
}

} // namespace platform
