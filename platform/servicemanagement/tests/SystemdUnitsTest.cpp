/*
 * These tests check what SystemdUnits::make builds from a job property list and a platform root: a
 * socket unit, a service unit and the list of socket paths. The job helper gives a single plist
 * with two Mach service names. Each test changes the two flags, the program or the root, then
 * compares the unit text. The last test expects every input it cannot write as a unit to be
 * refused with error code 10.
 */
#include "platform/servicemanagement/SystemdUnits.h"

#include "platform/foundation/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform::servicemanagement {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Only the two flags and the program path change between tests; the label and both Mach service
// names stay fixed.
PropertyList job(bool runAtLoad, bool keepAlive, const std::string& program = "/Library/PrivilegedHelperTools/com.example.job")
{
    return PropertyList(PropertyList::Dictionary{
        {"Label", "com.example.job"},
        {"KeepAlive", keepAlive},
        {"RunAtLoad", runAtLoad},
        {"MachServices", PropertyList::Dictionary{{"com.example.job", true}, {"com.example.job.second", true}}},
        {"Program", program},
    });
}

TEST(SystemdUnitsTest, anOnDemandJobListensOnItsSocketsAndIsNeverStartedAtBootOrRestarted)
{
    const auto units = SystemdUnits::make(job(false, false), "/");
    // Each Mach service name becomes its own ListenStream path under /run ending in ".sock", and
    // the socket is mode 0666.
    EXPECT_EQ(units.socketUnit, "# Made when com.example.job was blessed. The service starts when a client connects.\n"
                                "[Unit]\nDescription=com.example.job socket\n\n[Socket]\n"
                                "ListenStream=/run/com.example.job.sock\nListenStream=/run/com.example.job.second.sock\n"
                                "SocketMode=0666\n\n[Install]\nWantedBy=sockets.target\n");
    // With both flags false, the service has Restart=no and no [Install] section, so only a client
    // connecting to a socket starts it.
    EXPECT_EQ(units.serviceUnit, "# Made when com.example.job was blessed.\n[Unit]\nDescription=com.example.job\n"
                                 "Requires=com.example.job.socket\n\n[Service]\n"
                                 "ExecStart=\"/Library/PrivilegedHelperTools/com.example.job\"\nRestart=no\n");
    // The socket paths come back in the same order as the ListenStream lines.
    EXPECT_EQ(units.sockets, (std::vector<std::filesystem::path>{"/run/com.example.job.sock", "/run/com.example.job.second.sock"}));
}

TEST(SystemdUnitsTest, aJobKeptAliveAndRunAtLoadIsRestartedAndStartedAtBoot)
{
    const auto units = SystemdUnits::make(job(true, true), "/");
    // KeepAlive maps to Restart=always, and RunAtLoad adds an [Install] section wanted by
    // multi-user.target.
    EXPECT_THAT(units.serviceUnit, HasSubstr("Restart=always\n\n[Install]\nWantedBy=multi-user.target\n"));
}

TEST(SystemdUnitsTest, anotherPlatformRootMovesTheSocketsAndIsPassedToTheJob)
{
    const auto units = SystemdUnits::make(job(false, false, "/srv/root 100%/helper"), "/srv/root 100%");
    // The root prefixes each socket path, and its '%' is written as "%%" because systemd reads a
    // single '%' in unit text as the start of a specifier.
    EXPECT_THAT(units.socketUnit, HasSubstr("ListenStream=/srv/root 100%%/run/com.example.job.sock\n"));
    EXPECT_THAT(units.serviceUnit, HasSubstr("ExecStart=\"/srv/root 100%%/helper\"\n"));
    EXPECT_THAT(units.serviceUnit, HasSubstr("Environment=\"QV_PLATFORM_ROOT=/srv/root 100%%\"\n"));
    // With the root "/", no Environment line is written at all.
    EXPECT_THAT(SystemdUnits::make(job(false, false), "/").serviceUnit, Not(HasSubstr("Environment=")));
}

TEST(SystemdUnitsTest, refusesWhatCouldNotBeWrittenAsAUnit)
{
    auto noServices = job(false, false);
    noServices.set("MachServices", PropertyList::Dictionary{});
    auto climbingService = job(false, false);
    climbingService.set("MachServices", PropertyList::Dictionary{{"../../etc/x", true}});
    auto noProgram = job(false, false);
    noProgram.remove("Program");
    // The cases are an empty MachServices, a service name that climbs out with "..", no Program,
    // and a program whose newline would start another directive in the unit.
    for (const auto& plist : {noServices, climbingService, noProgram, job(false, false, "/bin/x\nExecStartPre=/bin/evil")}) {
        try {
            SystemdUnits::make(plist, "/");
            // This is reached only when make returns, and the plist's XML shows which case was
            // accepted.
            ADD_FAILURE() << plist.toXml();
        } catch (const platform::Error& error) {
            EXPECT_EQ(error.code(), 10);
        }
    }
}

} // namespace
} // namespace platform::servicemanagement
