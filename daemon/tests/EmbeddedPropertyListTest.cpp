/*
 * Checks the property lists embedded in the daemon's ELF sections: the info list's key order and
 * fixed values, its authorized-client requirement derived from the trusted-executables table, and
 * the launchd list's spawn constraint and service settings. It checks that the bundled daemon is
 * byte-identical to the built one and meets its own production code requirement under a temporary
 * root that holds only the build's anchors. It also checks that the systemd socket and service
 * units agree with the launchd list's label and service name.
 */
#include "TestPaths.h"

#include "security/QVSASpawnConstraint.h"
#include "security/QVSAXPCTrustedExecutables.h"

#include "platform/codesign/RequirementCheck.h"
#include "platform/foundation/ElfSection.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/TemporaryFolder.h"

#include "qv/BuildSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>

namespace qvdaemon {
namespace {

namespace fs = std::filesystem;
using platform::PropertyList;
using security::QVSAXPCTrustedExecutables;

constexpr const char* daemonIdentifier = "com.quorvel.QVInstallerApp.qvinstallerd";

PropertyList section(const fs::path& executable, const char* name)
{
    // readElfSection gives an empty optional when the section is absent; throwing fails the test
    // with the section and file named.
    const auto bytes = platform::readElfSection(executable, name);
    if (!bytes)
        throw std::runtime_error(std::string("no section ") + name + " in " + executable.string());
    // The section's bytes are taken as the XML text of the list.
    return PropertyList::fromXml(std::string(bytes->begin(), bytes->end()));
}

std::vector<std::string> keys(const PropertyList& dictionary)
{
    std::vector<std::string> names;
    // Collects keys in the dictionary's iteration order, which the ElementsAre checks treat as the
    // embedded order.
    for (const auto& [key, value] : *dictionary.dictionary())
        names.push_back(key);
    return names;
}

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the bytes exact for the executable comparison.
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(EmbeddedInfoPropertyList, HasEveryKeyInOrderWithItsValue)
{
    const PropertyList info = section(testing::daemonExecutable(), "__info_plist");

    // ElementsAre fixes both the set of keys and their order, so an added, dropped or moved key
    // fails.
    EXPECT_THAT(keys(info),
                ::testing::ElementsAre("BuildMachineOSBuild", "CFBundleDevelopmentRegion", "CFBundleExecutable",
                                       "CFBundleIdentifier", "CFBundleInfoDictionaryVersion", "CFBundleName",
                                       "CFBundleShortVersionString", "CFBundleSupportedPlatforms", "DTCompiler",
                                       "DTPlatformBuild", "DTPlatformName", "DTPlatformVersion", "DTSDKBuild",
                                       "DTSDKName", "DTXcode", "DTXcodeBuild", "LSMinimumSystemVersion",
                                       "NSHumanReadableCopyright", "SMAuthorizedClients"));
    // Only these keys have known values; every other string-valued key only has to be non-empty.
    const std::map<std::string, std::string> fixed{{"CFBundleDevelopmentRegion", "en-US"},
                                                   {"CFBundleExecutable", daemonIdentifier},
                                                   {"CFBundleIdentifier", daemonIdentifier},
                                                   {"CFBundleInfoDictionaryVersion", "6.0"},
                                                   {"CFBundleName", daemonIdentifier},
                                                   {"CFBundleShortVersionString", "1.0.0"},
                                                   {"LSMinimumSystemVersion", "13.0"}};
    for (const auto& [key, value] : *info.dictionary()) {
        if (key == "CFBundleSupportedPlatforms") {
            EXPECT_EQ(value, PropertyList(PropertyList::Array{"MacOSX"}));
        } else if (key == "SMAuthorizedClients") {
            // The application's production requirement without its comments, with one trailing blank.
            const std::string withComments =
                QVSAXPCTrustedExecutables::installerApp(QVSAXPCTrustedExecutables::BuildType::production).codeRequirementString();
            const std::string expected = std::regex_replace(withComments, std::regex(R"( /\* exists \*/)"), "") + " ";
            EXPECT_EQ(value, PropertyList(PropertyList::Array{expected}));
            // The requirement must pin the certificate's organizational unit to the build's team
            // identifier.
            EXPECT_THAT(expected, ::testing::HasSubstr(std::string("leaf[subject.OU] = ") + qv::build::teamIdentifier + " and"));
        } else {
            // ASSERT leaves the whole test on a non-string value, before it is dereferenced below.
            ASSERT_NE(value.string(), nullptr) << key;
            EXPECT_FALSE(value.string()->empty()) << key;
            if (fixed.contains(key)) {
                EXPECT_EQ(*value.string(), fixed.at(key)) << key;
            }
        }
    }
}

TEST(EmbeddedLaunchdPropertyList, HasEveryKeyInOrderWithItsValue)
{
    const PropertyList launchd = section(testing::daemonExecutable(), "__launchd_plist");

    // The launchd list must hold exactly these six keys, in this order.
    EXPECT_THAT(keys(launchd), ::testing::ElementsAre("AssociatedBundleIdentifiers", "SpawnConstraint", "KeepAlive",
                                                      "RunAtLoad", "MachServices", "Label"));
    EXPECT_EQ(*launchd.find("AssociatedBundleIdentifiers"), PropertyList("com.quorvel.QVInstallerApp"));
    EXPECT_EQ(*launchd.find("SpawnConstraint"),
              security::QVSASpawnConstraint::developerID(daemonIdentifier).propertyList());
    // Both false: launchd neither keeps the daemon alive nor starts it at load, so it starts only
    // on demand.
    EXPECT_EQ(launchd.find("KeepAlive")->boolean(), false);
    EXPECT_EQ(launchd.find("RunAtLoad")->boolean(), false);
    // Exactly one Mach service, named like the daemon and enabled with true.
    EXPECT_EQ(*launchd.find("MachServices"), PropertyList(PropertyList::Dictionary{{daemonIdentifier, true}}));
    EXPECT_EQ(*launchd.find("Label"), PropertyList(daemonIdentifier));
}

TEST(BundledDaemon, IsTheSignedDaemonThatSatisfiesItsRequirement)
{
    // The bundled copy must match the built daemon byte for byte, so the signing check on it
    // covers the build too.
    EXPECT_EQ(read(testing::bundledDaemonExecutable()), read(testing::daemonExecutable()));

    platform::testing::TemporaryFolder root;
    fs::create_directories(root / "Library/Security");
    // The requirement check runs with QV_PLATFORM_ROOT set to a root that holds only the build's
    // anchors.
    fs::copy_file(testing::buildFolder() / "codesign/QVTrustedAnchors.pem", root / "Library/Security/QVTrustedAnchors.pem");
    ::setenv("QV_PLATFORM_ROOT", root.path().c_str(), 1);
    // The daemon must meet its own production requirement, the same one the test client uses when
    // connecting.
    EXPECT_NO_THROW(platform::codesign::checkRequirement(
        testing::bundledDaemonExecutable(),
        QVSAXPCTrustedExecutables::installerDaemon(QVSAXPCTrustedExecutables::BuildType::production).codeRequirementString()));
    ::unsetenv("QV_PLATFORM_ROOT");
}

/// The `Key=Value` lines of a unit file, by section.
std::map<std::string, std::map<std::string, std::string>> unitFile(const fs::path& path)
{
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::ifstream in(path);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        // Skips blank lines and lines starting with "#".
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // Drops the first and last characters, so "[Socket]" becomes "Socket"; indexing also
            // records a section that has no keys.
            section = line.substr(1, line.size() - 2);
            sections[section];
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            // Splits at the first "=", so "ExecStart=/a=b" gives the value "/a=b". A repeated key
            // keeps its last value, and lines before any header go under the empty section name.
            sections[section][line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return sections;
}

TEST(SystemdUnits, StartTheDaemonOnDemandLikeItsLaunchdPropertyList)
{
    const PropertyList launchd = section(testing::daemonExecutable(), "__launchd_plist");
    const std::string label = *launchd.find("Label")->string();
    // Takes the first Mach service name; the launchd test requires that name to be the daemon
    // identifier.
    const std::string machService = launchd.find("MachServices")->dictionary()->front().first;
    // The unit files are read from the source tree, not from the build.
    const fs::path units = fs::path(QV_DAEMON_SOURCE_DIR) / "systemd";

    const auto socket = unitFile(units / (label + ".socket"));
    // For example, service name N must listen at /run/N.sock.
    EXPECT_EQ(socket.at("Socket").at("ListenStream"), "/run/" + machService + ".sock");
    EXPECT_EQ(socket.at("Install").at("WantedBy"), "sockets.target");

    const auto service = unitFile(units / (label + ".service"));
    // Not kept alive, not run at load: never restarted, and not enabled on its own.
    EXPECT_EQ(service.at("Service").at("Restart"), "no");
    EXPECT_FALSE(service.contains("Install"));
    // Runs the helper from the same privileged-helper path that DaemonTestRoot copies it to.
    EXPECT_EQ(service.at("Service").at("ExecStart"), "/Library/PrivilegedHelperTools/" + label);
}

} // namespace
} // namespace qvdaemon
