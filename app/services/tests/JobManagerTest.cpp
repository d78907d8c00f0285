/*
 * Tests JobManager's blessing of a helper job, with fake authorization and service-management
 * services swapped into the container. The fake security layer records every create, copy-rights
 * and free call, can fail on demand, and can hold copy calls open to stand for an unanswered
 * prompt. The fake service management records each bless call and can fail with a given error. The
 * tests show that the manager obtains the admin right once and reuses it, frees it after a failed
 * prompt so the next blessing asks again, and makes a concurrent second blessing wait for the open
 * prompt instead of starting its own.
 */
#include "app/services/AppRegistrations.h"
#include "app/services/AppServiceKeys.h"
#include "app/services/JobManager.h"
#include "app/services/Security.h"
#include "app/services/ServiceManagement.h"
#include "app/testsupport/TestApplication.h"

#include "platform/authorization/AuthorizationTypes.h"
#include "platform/di/Container.h"
#include "platform/log/CapturingSink.h"
#include "platform/servicemanagement/JobBless.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace app {
namespace {

namespace auth = platform::authorization;
using platform::di::Container;
using platform::log::CapturingSink;
using platform::log::Level;

// Every blessing uses this job label; the fake records it so tests can check it is passed through
// unchanged.
constexpr const char* label = "com.quorvel.QVInstallerApp.qvinstallerd";

/// One authorization the fake hands out; its address stands for the reference.
auth::AuthorizationRef reference(int& storage)
{
    // The fake hands out no real authorizations: each one is the address of an int in the fake's
    // deque. Adding to the end of a deque never moves existing elements, so earlier addresses stay
    // valid, and equal references mean the same handed-out slot.
    return reinterpret_cast<auth::AuthorizationRef>(&storage);
}

// Everything one copy-rights call received, copied into owned values so tests can compare it after
// the caller's buffers are gone.
struct CopyCall {
    auth::AuthorizationRef authorization;
    std::vector<std::string> rightNames;
    std::vector<std::size_t> rightLengths;
    // True only when every right item had a null value pointer.
    bool rightValuesAbsent;
    std::vector<std::uint32_t> rightFlags;
    std::string environmentName;
    std::string environmentBytes;
    std::size_t environmentLength;
    std::uint32_t environmentFlags;
    auth::AuthorizationFlags flags;
    // Whether the caller passed a pointer for receiving the authorized rights.
    bool asksForAuthorizedRights;
};

class FakeSecurity final : public SecurityProtocol {
public:
    OSStatus authorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                                 AuthorizationFlags flags, AuthorizationRef* authorization) override
    {
        ++creates;
        // True only when the call had no rights, no environment and zero flags.
        createArgumentsWereEmpty = rights == nullptr && environment == nullptr && flags == 0;
        // When createsAnAuthorization is false the out parameter is left untouched. This lets
        // tests model a create that returns a status without handing out a reference.
        if (createsAnAuthorization)
            *authorization = reference(handed.emplace_back());
        return createStatus;
    }

    OSStatus authorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                     const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                     AuthorizationRights** authorizedRights) override
    {
        // rightValuesAbsent starts true so the loop can AND in each item; with zero rights it
        // stays true.
        CopyCall call{authorization, {}, {}, true, {}, {}, {}, 0, 0, flags, authorizedRights != nullptr};
        for (std::uint32_t index = 0; index < rights->count; ++index) {
            call.rightNames.emplace_back(rights->items[index].name);
            call.rightLengths.push_back(rights->items[index].valueLength);
            call.rightValuesAbsent = call.rightValuesAbsent && rights->items[index].value == nullptr;
            call.rightFlags.push_back(rights->items[index].flags);
        }
        // The fake expects exactly one environment item and reads only the first. The bytes are
        // copied by length, so a trailing NUL inside the value is kept.
        EXPECT_EQ(environment->count, 1u);
        const auto& item = environment->items[0];
        call.environmentName = item.name;
        call.environmentBytes.assign(static_cast<const char*>(item.value), item.valueLength);
        call.environmentLength = item.valueLength;
        call.environmentFlags = item.flags;
        copies.push_back(call);
        // Statuses are used in order, one per call. Once the queue is empty, every further copy
        // returns 0.
        const OSStatus status = copyStatuses.empty() ? 0 : copyStatuses.front();
        if (!copyStatuses.empty())
            copyStatuses.pop_front();
        std::unique_lock lock(mutex);
        // While holdCopies is set, the call blocks after recording, and copiesWaiting lets the
        // test see that a caller is parked. release() clears the flag under the mutex and wakes
        // all waiters.
        if (holdCopies) {
            ++copiesWaiting;
            released.wait(lock, [this] { return !holdCopies; });
            --copiesWaiting;
        }
        return status;
    }

    OSStatus authorizationFree(AuthorizationRef authorization, AuthorizationFlags) override
    {
        freed.push_back(authorization);
        return 0;
    }

    void authorizationCancelAll() override {}

    /// Lets the copies held so far answer.
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            holdCopies = false;
        }
        released.notify_all();
    }

    int creates = 0;
    bool createArgumentsWereEmpty = false;
    bool createsAnAuthorization = true;
    OSStatus createStatus = 0;
    std::deque<OSStatus> copyStatuses;
    std::vector<CopyCall> copies;
    std::deque<int> handed;
    std::vector<AuthorizationRef> freed;
    // A prompt the user has not answered yet.
    bool holdCopies = false;
    std::atomic<int> copiesWaiting = 0;
    std::mutex mutex;
    std::condition_variable released;
};

struct BlessCall {
    std::string domain;
    std::string label;
    auth::AuthorizationRef authorization;
};

class FakeServiceManagement final : public ServiceManagementProtocol {
public:
    bool jobBless(std::string_view domain, const std::string& jobLabel, auth::AuthorizationRef authorization,
                  std::optional<platform::Error>* error) override
    {
        // On failure the configured error, which may be empty, is written through the out
        // parameter.
        calls.push_back({std::string(domain), jobLabel, authorization});
        if (succeeds)
            return true;
        *error = failure;
        return false;
    }

    std::vector<BlessCall> calls;
    bool succeeds = true;
    std::optional<platform::Error> failure;
};

class JobManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::testApplication();
        Container::shared().reset();
        registerAppServices();
        // These factories are registered after registerAppServices so the manager resolved next
        // gets the fakes. Both factories return the same shared objects, so the tests can inspect
        // what the manager did to them.
        Container::shared().registerFactory(keys::security, [this] { return security; });
        Container::shared().registerFactory(keys::serviceManagement, [this] { return serviceManagement; });
        manager = Container::shared().resolve(keys::jobManager);
    }
    void TearDown() override { Container::shared().reset(); }

    /// The error `blessJob` threw, or nothing.
    std::optional<JobManager::Error> bless()
    {
        try {
            manager->blessJob(label);
        } catch (const JobManager::Error& error) {
            return error;
        }
        return std::nullopt;
    }

    std::shared_ptr<FakeSecurity> security = std::make_shared<FakeSecurity>();
    std::shared_ptr<FakeServiceManagement> serviceManagement = std::make_shared<FakeServiceManagement>();
    std::shared_ptr<JobManagerProtocol> manager;
    CapturingSink::Installation capture = CapturingSink::install();
};

TEST_F(JobManagerTest, firstBlessingAsksForTheAdministratorRightOnceThenBlessesIntoTheSystemDomain)
{
    EXPECT_EQ(bless(), std::nullopt);

    // Expects one create with empty arguments, then exactly one copy asking for a single right
    // with no value, with one prompt item in the environment.
    EXPECT_EQ(security->creates, 1);
    EXPECT_TRUE(security->createArgumentsWereEmpty);
    ASSERT_EQ(security->copies.size(), 1u);
    const CopyCall& copy = security->copies[0];
    EXPECT_EQ(copy.authorization, reference(security->handed[0]));
    EXPECT_EQ(copy.rightNames, std::vector<std::string>{"com.apple.auth.admin"});
    EXPECT_EQ(copy.rightLengths, std::vector<std::size_t>{0});
    EXPECT_TRUE(copy.rightValuesAbsent);
    EXPECT_EQ(copy.rightFlags, std::vector<std::uint32_t>{0});
    const std::string prompt = qtTrId("authenticate_as_admin").toStdString();
    EXPECT_EQ(copy.environmentName, "prompt");
    // The prompt is the translated text for authenticate_as_admin sent with its terminating NUL,
    // so the length is one more than the string's size.
    EXPECT_EQ(copy.environmentBytes, prompt + std::string(1, '\0'));
    EXPECT_EQ(copy.environmentLength, prompt.size() + 1);
    EXPECT_EQ(copy.environmentFlags, 0u);
    EXPECT_EQ(copy.flags, 3u);
    EXPECT_FALSE(copy.asksForAuthorizedRights);

    ASSERT_EQ(serviceManagement->calls.size(), 1u);
    // The blessing goes to the system launchd domain with the same reference that received the
    // right.
    EXPECT_EQ(serviceManagement->calls[0].domain, platform::servicemanagement::kSMDomainSystemLaunchd);
    EXPECT_EQ(serviceManagement->calls[0].label, label);
    EXPECT_EQ(serviceManagement->calls[0].authorization, reference(security->handed[0]));
    EXPECT_TRUE(capture->contains(Level::debug, "Obtained necessary rights."));
    EXPECT_TRUE(capture->contains(Level::info, "Successfully blessed daemon!"));
}

TEST_F(JobManagerTest, aKeptAuthorizationIsReusedWithoutAskingAgain)
{
    ASSERT_EQ(bless(), std::nullopt);
    // The second blessing neither creates nor copies again. It reuses handed[0] and logs that it
    // did.
    EXPECT_EQ(bless(), std::nullopt);

    EXPECT_EQ(security->creates, 1);
    EXPECT_EQ(security->copies.size(), 1u);
    ASSERT_EQ(serviceManagement->calls.size(), 2u);
    EXPECT_EQ(serviceManagement->calls[1].authorization, reference(security->handed[0]));
    EXPECT_TRUE(capture->contains(Level::notice, "Will not re-request authorization right, already got it."));
}

TEST_F(JobManagerTest, aCancelledPromptThrowsItsStatusAndTheNextBlessingAsksAgain)
{
    // The first copy returns the cancel status, which becomes the thrown error and is logged with
    // its number. The authorization is then freed, so the second blessing creates and copies anew
    // with handed[1], and only that blessing reaches jobBless.
    security->copyStatuses = {auth::errAuthorizationCanceled};
    EXPECT_EQ(bless(), JobManager::Error::authorizationServiceError(auth::errAuthorizationCanceled));
    EXPECT_TRUE(serviceManagement->calls.empty());
    EXPECT_TRUE(capture->contains(Level::error, "Failed to copy authorization right! [-60006]"));
    EXPECT_EQ(security->freed, std::vector{reference(security->handed[0])});

    EXPECT_EQ(bless(), std::nullopt);
    EXPECT_EQ(security->creates, 2);
    ASSERT_EQ(security->copies.size(), 2u);
    EXPECT_EQ(security->copies[1].authorization, reference(security->handed[1]));
    ASSERT_EQ(serviceManagement->calls.size(), 1u);
    EXPECT_EQ(serviceManagement->calls[0].authorization, reference(security->handed[1]));
}

TEST_F(JobManagerTest, aFailedCreateThrowsItsStatusWithoutCopyingOrBlessing)
{
    struct Case {
        auth::OSStatus status;
        bool createsAnAuthorization;
        const char* log;
    };
    // The first two cases fail with an internal status, without and then with a reference handed
    // out. The third returns status 0 but no reference and still counts as a failure, logging [0].
    // Only the second case hands out a reference, so handed[0] is the only one freed.
    for (const Case& failure : {Case{auth::errAuthorizationInternal, false, "Failed to create authorization object! [-60008]"},
                                Case{auth::errAuthorizationInternal, true, "Failed to create authorization object! [-60008]"},
                                Case{0, false, "Failed to create authorization object! [0]"}}) {
        security->createStatus = failure.status;
        security->createsAnAuthorization = failure.createsAnAuthorization;
        EXPECT_EQ(bless(), JobManager::Error::authorizationServiceError(failure.status));
        EXPECT_TRUE(capture->contains(Level::error, failure.log));
    }
    EXPECT_TRUE(security->copies.empty());
    EXPECT_TRUE(serviceManagement->calls.empty());
    EXPECT_EQ(security->freed, std::vector{reference(security->handed[0])});
}

TEST_F(JobManagerTest, aSecondBlessingWhileThePromptIsOpenWaitsAndReusesTheRight)
{
    security->holdCopies = true;
    std::thread first([this] { EXPECT_EQ(bless(), std::nullopt); });
    // Spins until the first thread is parked inside the held copy call, so the second blessing
    // starts while the prompt is open.
    while (security->copiesWaiting == 0)
        std::this_thread::yield();
    std::thread second([this] { EXPECT_EQ(bless(), std::nullopt); });
    // Time for a second request to reach the prompt, were it not held back.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A single create while the first prompt is still held shows that the second blessing is
    // waiting rather than making its own request.
    EXPECT_EQ(security->creates, 1);
    security->release();
    first.join();
    second.join();

    // After release, both blessings succeed with one create and one copy, and the second blessing
    // uses the first authorization.
    EXPECT_EQ(security->creates, 1);
    EXPECT_EQ(security->copies.size(), 1u);
    ASSERT_EQ(serviceManagement->calls.size(), 2u);
    EXPECT_EQ(serviceManagement->calls[1].authorization, reference(security->handed[0]));
}

TEST_F(JobManagerTest, aFailedBlessingThrowsThePlatformErrorAndKeepsTheAuthorization)
{
    const platform::Error failure("CFErrorDomainLaunchd", 3, "The helper does not satisfy its requirement");
    serviceManagement->succeeds = false;
    serviceManagement->failure = failure;
    // A failed bless throws a service-management error carrying the platform error and logs its
    // description. With no error given, the log shows (null) instead.
    EXPECT_EQ(bless(), JobManager::Error::serviceManagementError(failure));
    EXPECT_TRUE(capture->contains(Level::error, "Failed to bless job! [" + failure.description() + "]"));

    serviceManagement->failure.reset();
    EXPECT_EQ(bless(), JobManager::Error::serviceManagementError(std::nullopt));
    EXPECT_TRUE(capture->contains(Level::error, "Failed to bless job! [(null)]"));

    // The authorization survives both failed blessings, so no new create is made.
    EXPECT_EQ(security->creates, 1);
    ASSERT_EQ(serviceManagement->calls.size(), 2u);
    EXPECT_EQ(serviceManagement->calls[1].authorization, reference(security->handed[0]));
}

TEST(JobManagerRegistrationTest, eachResolutionMakesANewValue)
{
    testing::testApplication();
    Container::shared().reset();
    registerAppServices();
    auto& container = Container::shared();
    // Distinct pointers on each resolve show the job manager is not shared. The casts check that
    // the default registrations are the real types.
    EXPECT_NE(container.resolve(keys::jobManager), container.resolve(keys::jobManager));
    EXPECT_NE(dynamic_cast<JobManager*>(container.resolve(keys::jobManager).get()), nullptr);
    EXPECT_NE(dynamic_cast<Security*>(container.resolve(keys::security).get()), nullptr);
    EXPECT_NE(dynamic_cast<ServiceManagement*>(container.resolve(keys::serviceManagement).get()), nullptr);
    Container::shared().reset();
}

TEST(JobDomainTest, isBuiltFromItsTwoRawValuesOnly)
{
    // Only the two exact raw names map to a domain. Case differences, a trailing space, the empty
    // string and unknown names all give nullopt, and rawValue maps a domain back to its name.
    EXPECT_EQ(jobDomainFromRawValue("userDomain"), JobDomain::userDomain);
    EXPECT_EQ(jobDomainFromRawValue("systemDomain"), JobDomain::systemDomain);
    for (const char* other : {"", "UserDomain", "systemDomain ", "localDomain"})
        EXPECT_EQ(jobDomainFromRawValue(other), std::nullopt) << other;
    EXPECT_STREQ(rawValue(JobManager::JobDomain::systemDomain), "systemDomain");
}

} // namespace
} // namespace app
