/*
 * Checks that once namePlatformFacilities runs, the platform's authorization log writes under the
 * application logger's subsystem with the category "authorization", and that the administrator
 * action keeps its fixed name.
 */
#include "app/services/AppLogger.h"
#include "app/services/PlatformNames.h"

#include "platform/authorization/AuthorizationLog.h"
#include "platform/authorization/PolkitAuthority.h"
#include "platform/log/CapturingSink.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(PlatformNamesTest, ThePlatformLogsUnderTheApplicationsSubsystemAndAsksForTheInstalledAction)
{
    const auto capture = platform::log::CapturingSink::install();
    namePlatformFacilities();
    platform::authorization::authorizationLog().notice("named");
    const auto records = capture->records();
    // The sink is installed before naming, so it sees only the one notice written at the next
    // step; any other record would make this fail.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].subsystem, logger().subsystem());
    EXPECT_EQ(records[0].category, "authorization");
    // Administrators' polkit rules name this action.
    EXPECT_EQ(platform::authorization::PolkitAuthority::administratorAction(), "com.quorvel.QVInstallerApp.bless");
}

} // namespace
} // namespace app
