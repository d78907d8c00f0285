/*
 * Google Test cases for the authorization calls and for `processStartTime`. The fixture makes an
 * authorization with no rights before each test and frees it afterwards, expecting success both
 * times. Tests that need root skip themselves otherwise.
 */
#include "platform/authorization/Authorization.h"
#include "platform/authorization/ProcessStartTime.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform::authorization {
namespace {

// Rights without values: the administrator right, and another name that stands for any right this
// layer refuses.
AuthorizationItem adminRight{kAuthorizationRightAdmin, 0, nullptr, 0};
AuthorizationItem otherRight{"system.privilege.taskport", 0, nullptr, 0};

class AuthorizationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &authorization), 0); }
    void TearDown() override { EXPECT_EQ(AuthorizationFree(authorization, kAuthorizationFlagDefaults), 0); }

    AuthorizationRef authorization = nullptr;
};

TEST_F(AuthorizationTest, refusesMalformedCalls)
{
    const AuthorizationRights rights{1, &adminRight};
    const AuthorizationRights missingItems{1, nullptr};
    AuthorizationItem unnamed{nullptr, 0, nullptr, 0};
    const AuthorizationRights unnamedRight{1, &unnamed};
    // Flags 3 combine InteractionAllowed and ExtendRights, so only the malformed argument can
    // cause each refusal.
    EXPECT_EQ(AuthorizationCopyRights(nullptr, &rights, nullptr, 3, nullptr), errAuthorizationInvalidRef);
    EXPECT_EQ(AuthorizationCopyRights(authorization, nullptr, nullptr, 3, nullptr), errAuthorizationInvalidSet);
    EXPECT_EQ(AuthorizationCopyRights(authorization, &missingItems, nullptr, 3, nullptr), errAuthorizationInvalidSet);
    EXPECT_EQ(AuthorizationCopyRights(authorization, &unnamedRight, nullptr, 3, nullptr), errAuthorizationInvalidSet);
    // 64 is none of the defined flag bits (1 to 16), so the flags are refused.
    EXPECT_EQ(AuthorizationCopyRights(authorization, &rights, nullptr, 64, nullptr), errAuthorizationInvalidFlags);
    EXPECT_EQ(AuthorizationFree(nullptr, kAuthorizationFlagDefaults), errAuthorizationInvalidRef);
    // None of the refused calls granted anything.
    EXPECT_FALSE(authorizationHoldsRight(authorization, kAuthorizationRightAdmin));
}

TEST_F(AuthorizationTest, deniesEveryRightButTheAdministratorRight)
{
    const AuthorizationRights rights{1, &otherRight};
    // The other right is refused even with interaction and extending allowed.
    EXPECT_EQ(AuthorizationCopyRights(authorization, &rights, nullptr, 3, nullptr), errAuthorizationDenied);
    EXPECT_FALSE(authorizationHoldsRight(authorization, otherRight.name));
}

TEST_F(AuthorizationTest, rootHoldsTheAdministratorRightAtOnceAndReportsWhatWasGranted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "root's right";
    // With PartialRights, the call succeeds although one right is refused, and the granted set
    // lists only the administrator right.
    AuthorizationItem both[] = {adminRight, otherRight};
    const AuthorizationRights rights{2, both};
    AuthorizationRights* granted = nullptr;
    EXPECT_EQ(AuthorizationCopyRights(authorization, &rights, nullptr, kAuthorizationFlagExtendRights | kAuthorizationFlagPartialRights,
                                      &granted),
              errAuthorizationSuccess);
    ASSERT_NE(granted, nullptr);
    ASSERT_EQ(granted->count, 1u);
    EXPECT_STREQ(granted->items[0].name, kAuthorizationRightAdmin);
    EXPECT_EQ(AuthorizationFreeItemSet(granted), errAuthorizationSuccess);
    EXPECT_TRUE(authorizationHoldsRight(authorization, kAuthorizationRightAdmin));
}

TEST_F(AuthorizationTest, anotherUserWithoutExtendingOnlyHasRightsAlreadyHeld)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    // The forked child keeps a copy of the parent's authorization pointer. The child becomes user
    // and group 65534 and asks with interaction but without ExtendRights, so it is denied because
    // the authorization held no right. The exit status is 2 if it could not switch user, 1 on any
    // other result and 0 on denial.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        const AuthorizationRights rights{1, &adminRight};
        ::_exit(AuthorizationCopyRights(authorization, &rights, nullptr, kAuthorizationFlagInteractionAllowed, nullptr)
                        == errAuthorizationDenied
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProcessStartTimeTest, namesALiveProcessAndNothingForAMissingOne)
{
    const auto own = processStartTime(::getpid());
    ASSERT_TRUE(own.has_value());
    EXPECT_GT(*own, 0u);
    // A second read must give the same start time.
    EXPECT_EQ(processStartTime(::getpid()), own);
    // No process has pid -1, so its stat file cannot be read.
    EXPECT_EQ(processStartTime(-1), std::nullopt);
}

} // namespace
} // namespace platform::authorization
