#include "daemon/interface/VersionProvider.h"
#include "daemon/interface/VersionRegistration.h"
#include "daemon/interface/VersionServiceKey.h"

#include "platform/di/Container.h"

#include <gtest/gtest.h>

namespace qvdaemon {
namespace {

// The same test runs in several executables, each with another info property list embedded (or none);
// the build tells each what its bundle must yield in QV_EXPECTED_VERSION and QV_EXPECTED_COPYRIGHT.
TEST(VersionProvider, ReadsTheRunningBundleOrFallsBack)
{
    const VersionProvider provider;
    EXPECT_EQ(provider.currentVersion(), QV_EXPECTED_VERSION);
    EXPECT_EQ(provider.copyright(), QV_EXPECTED_COPYRIGHT);
}

TEST(VersionProvider, RegistrationMakesANewProviderEachTime)
{
    auto& container = platform::di::Container::shared();
    container.reset();
    registerVersionProvider();
    const auto first = container.resolve(keys::versionProvider);
    const auto second = container.resolve(keys::versionProvider);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->currentVersion(), QV_EXPECTED_VERSION);
    container.reset();
}

} // namespace
} // namespace qvdaemon
