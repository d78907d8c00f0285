/*
 * Tests Bundle on app folders built in a temporary folder and on the probe executable, which is
 * run as a child process whose name=value lines are parsed into a map. An app folder is read
 * through Contents/Info.plist, with resources in Contents/Resources and the executable in
 * Contents/MacOS; an executable outside that exact layout falls back to the property list embedded
 * in its __info_plist ELF section. The standard defaults are checked through the same probe, with
 * XDG_CONFIG_HOME pointed at a temporary folder.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ElfSection.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/TemporaryFolder.h"
#include "platform/posix/Subprocess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;
using Dictionary = PropertyList::Dictionary;

// Path of the built probe executable, supplied by the build as a macro.
const fs::path probe = QV_BUNDLE_PROBE;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Runs a program with extra environment variables and answers its `name=value` lines.
std::map<std::string, std::string> run(const fs::path& program, std::vector<std::string> arguments = {},
                                       const std::vector<std::string>& environment = {})
{
    arguments.insert(arguments.begin(), program.string());
    // The given variables are placed ahead of the ones this process inherits.
    std::vector<std::string> variables(environment);
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    const auto [status, text] = posix::Subprocess::readOutput({.arguments = arguments, .environment = variables});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program;

    std::map<std::string, std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        // A line without '=' maps to itself: npos + 1 wraps to 0, so both substrings are the whole
        // line.
        lines[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return lines;
}

fs::path copyProbe(const fs::path& to)
{
    fs::create_directories(to.parent_path());
    // copy_file throws if the destination exists, so each layout is copied to a new place.
    fs::copy_file(probe, to);
    return to;
}

class BundleTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temporary;
    // The running program sees its path with every link resolved.
    const fs::path folder = fs::canonical(temporary.path());
};

TEST_F(BundleTest, BundleFolderReadsItsInfoDictionaryAndLayout)
{
    const auto app = folder / "Tool.app";
    write(app / "Contents/Info.plist",
          PropertyList(Dictionary{{"CFBundleIdentifier", "com.example.tool"}, {"CFBundleExecutable", "Tool"},
                                  {"CFBundleShortVersionString", "2.1"}})
              .toXml());
    const Bundle bundle(app);
    EXPECT_EQ(bundle.bundlePath(), app);
    EXPECT_EQ(bundle.bundleIdentifier(), "com.example.tool");
    EXPECT_EQ(*bundle.object("CFBundleShortVersionString")->string(), "2.1");
    EXPECT_EQ(bundle.object("Missing"), nullptr);
    EXPECT_EQ(bundle.infoDictionary().size(), 3u);
    EXPECT_EQ(bundle.resourcePath(), app / "Contents/Resources");
    EXPECT_EQ(bundle.executablePath(), app / "Contents/MacOS/Tool");
}

TEST_F(BundleTest, BundleFolderWithoutAUsableInfoListHasAnEmptyDictionary)
{
    // Each case lacks a usable string identifier; only the last still yields a nonempty
    // dictionary.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"missing", std::nullopt},
        {"corrupt", "<plist><dict><key>CFBundleIdentifier"},
        {"array", PropertyList(PropertyList::Array{"CFBundleIdentifier"}).toXml()},
        {"identifierNotAString", PropertyList(Dictionary{{"CFBundleIdentifier", 5}}).toXml()}};
    for (const auto& [name, contents] : cases) {
        const auto app = folder / (name + ".app");
        fs::create_directories(app);
        if (contents)
            write(app / "Contents/Info.plist", *contents);
        const Bundle bundle(app);
        EXPECT_EQ(bundle.bundleIdentifier(), std::nullopt) << name;
        // No case names CFBundleExecutable, so no executable path can be formed.
        EXPECT_EQ(bundle.executablePath(), std::nullopt) << name;
        EXPECT_EQ(bundle.infoDictionary().empty(), name != "identifierNotAString") << name;
    }
}

TEST_F(BundleTest, BundleFolderMustExist)
{
    write(folder / "file", "x");
    EXPECT_THROW(Bundle(folder / "missing.app"), Error);
    // A path that exists but is a plain file is refused like a missing one.
    EXPECT_THROW(Bundle(folder / "file"), Error);
}

TEST_F(BundleTest, MainBundleOfABareExecutableIsItsEmbeddedInfoList)
{
    const auto seen = run(probe);
    EXPECT_EQ(seen.at("bundleIdentifier"), "com.example.embedded-probe");
    EXPECT_EQ(seen.at("bundleName"), "Embedded Probe");
    EXPECT_EQ(seen.at("executablePath"), fs::canonical(probe).string());
    EXPECT_EQ(seen.at("bundlePath"), fs::canonical(probe).parent_path().string());
    // For a bare executable both the bundle and its resources are the executable's own folder.
    EXPECT_EQ(seen.at("resourcePath"), fs::canonical(probe).parent_path().string());
}

TEST_F(BundleTest, MainBundleIsTheAppFolderAroundTheExecutable)
{
    const auto app = folder / "Probe.app";
    const auto executable = copyProbe(app / "Contents/MacOS/probe");
    write(app / "Contents/Info.plist", PropertyList(Dictionary{{"CFBundleIdentifier", "com.example.app-probe"}}).toXml());
    const auto seen = run(executable);
    EXPECT_EQ(seen.at("bundleIdentifier"), "com.example.app-probe");
    // The folder's Info.plist has no CFBundleName, and the embedded list is not consulted when one
    // exists.
    EXPECT_EQ(seen.at("bundleName"), "(none)");
    EXPECT_EQ(seen.at("bundlePath"), app.string());
    EXPECT_EQ(seen.at("resourcePath"), (app / "Contents/Resources").string());
    EXPECT_EQ(seen.at("executablePath"), executable.string());
}

TEST_F(BundleTest, MainBundleOutsideAnAppFolderFallsBackToTheEmbeddedList)
{
    const auto wrong = PropertyList(Dictionary{{"CFBundleIdentifier", "wrong"}}).toXml();
    write(folder / "Probe/Contents/Info.plist", wrong);
    write(folder / "Probe.app/Contents/Info.plist", wrong);
    // Each layout misses the exact Name.app/Contents/MacOS form, so the nearby "wrong" lists are
    // ignored.
    for (const auto* layout : {"Probe/Contents/MacOS/probe", "Probe.app/MacOS/probe", "Probe.app/Contents/bin/probe"}) {
        const auto executable = copyProbe(folder / layout);
        EXPECT_EQ(run(executable).at("bundleIdentifier"), "com.example.embedded-probe") << layout;
    }
}

TEST_F(BundleTest, AnAppFolderWithoutInfoListGivesAnEmptyMainBundle)
{
    const auto executable = copyProbe(folder / "Bare.app/Contents/MacOS/probe");
    const auto seen = run(executable);
    // An app folder without Info.plist gives an empty dictionary rather than the embedded list.
    EXPECT_EQ(seen.at("bundleIdentifier"), "(none)");
    EXPECT_EQ(seen.at("infoKeys"), "0");
    EXPECT_EQ(seen.at("bundlePath"), (folder / "Bare.app").string());
}

TEST_F(BundleTest, StandardDefaultsUseTheMainBundleIdentifierAndTheCommandLine)
{
    const auto config = folder / "config";
    write(config / "com.example.embedded-probe.plist", PropertyList(Dictionary{{"ProbeKey", 8080}}).toXml());
    const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + config.string()};

    auto seen = run(probe, {}, environment);
    EXPECT_EQ(seen.at("defaultsPath"), (config / "com.example.embedded-probe.plist").string());
    // The stored integer 8080 comes back as its text through UserDefaults::string.
    EXPECT_EQ(seen.at("ProbeKey"), "8080");
    seen = run(probe, {"-ProbeKey", "proxy.example.org"}, environment);
    // The command-line pair outranks the value in the file.
    EXPECT_EQ(seen.at("ProbeKey"), "proxy.example.org");
}

TEST_F(BundleTest, ReadsANamedSectionOfAnExecutableFile)
{
    const auto embedded = readElfSection(probe, "__info_plist");
    ASSERT_TRUE(embedded);
    // The section holds the same bytes as the list file the build embedded.
    EXPECT_EQ(*embedded, bytes(read(QV_BUNDLE_PROBE_INFO)));
    EXPECT_TRUE(readElfSection(probe, ".text"));
    EXPECT_FALSE(readElfSection(probe, "__launchd_plist"));
}

TEST_F(BundleTest, SectionSurvivesStrippingAndATrailerAppendedToTheFile)
{
    const auto copy = copyProbe(folder / "signed/probe");
    // Stripping and appending a trailer both change the file around the section, which must still
    // be found.
    ASSERT_EQ(std::system(("strip '" + copy.string() + "'").c_str()), 0);
    std::ofstream(copy, std::ios::binary | std::ios::app) << std::string(4096, '\xAB') << "TRAILER";
    EXPECT_EQ(readElfSection(copy, "__info_plist"), bytes(read(QV_BUNDLE_PROBE_INFO)));
    EXPECT_EQ(run(copy).at("bundleIdentifier"), "com.example.embedded-probe");
}

TEST_F(BundleTest, SectionReadingAnswersNothingForFilesItCannotUse)
{
    write(folder / "text", "#!/bin/sh\necho not an executable\n");
    const auto image = read(probe);
    write(folder / "truncated", image.substr(0, 200));
    // A missing file, a script, an image cut to 200 bytes and a folder all give nothing.
    for (const auto& file : {folder / "missing", folder / "text", folder / "truncated", folder})
        EXPECT_FALSE(readElfSection(file, "__info_plist")) << file;
}

} // namespace
} // namespace platform
