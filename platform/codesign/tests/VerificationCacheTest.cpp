/*
 * Exercises the shared verification cache through checkRequirement. Once a file has been verified,
 * a later check can pass through a descriptor that cannot be read. The requirement is still
 * evaluated on every check, and a changed file or changed trusted anchors force a fresh
 * verification. A last test runs checks on two files from several threads and expects none to
 * fail.
 */
#include "RequirementTexts.h"
#include "SigningTestbed.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/RequirementCheck.h"
#include "platform/posix/UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <thread>

namespace platform::codesign {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class CodeSigningCache : public ::testing::Test {
protected:
    SigningTestbed testbed;
    std::string requirement = productionRequirement(daemonIdentifier);
    fs::path file = testbed.signedSample("daemon", SigningTestbed::identityFolder("developer-id"), daemonIdentifier);

    /// A descriptor that can be inspected but not read: a check through it succeeds only from the cache.
    posix::UniqueFd unreadableDescriptor() const { return posix::UniqueFd(::open(file.c_str(), O_PATH | O_CLOEXEC)); }
};

TEST_F(CodeSigningCache, UnchangedFileIsNotReadAgain)
{
    // Before anything is cached, the unreadable descriptor fails, which shows that the later
    // success can only come from the cache.
    EXPECT_THROW(checkRequirement(unreadableDescriptor().get(), requirement), CodeSigningError);
    checkRequirement(file, requirement);
    EXPECT_NO_THROW(checkRequirement(unreadableDescriptor().get(), requirement));
}

TEST_F(CodeSigningCache, CachedSignatureIsStillEvaluatedAgainstEachRequirement)
{
    checkRequirement(file, requirement);
    // The daemon's cached signature is still refused by the application's requirement.
    EXPECT_THROW(checkRequirement(unreadableDescriptor().get(), productionRequirement(applicationIdentifier)), CodeSigningError);
}

TEST_F(CodeSigningCache, ChangedFileIsVerifiedAgain)
{
    checkRequirement(file, requirement);
    {
        std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
        // The size stays the same, yet the next check must verify again and detect the altered
        // byte.
        stream.seekp(100);
        stream.put('\x7f');
    }
    EXPECT_THROW(checkRequirement(file, requirement), CodeSigningError);
}

TEST_F(CodeSigningCache, ChangedAnchorsAreConsulted)
{
    checkRequirement(file, requirement);
    auto anchors = testbed.root() / "Library/Security/QVTrustedAnchors.pem";
    // Replaces the trusted anchors with an unrelated one, so a cached success must not outlast the
    // change.
    fs::copy_file(SigningTestbed::identityFolder("untrusted") / "anchor.pem", anchors, fs::copy_options::overwrite_existing);
    EXPECT_THROW(checkRequirement(file, requirement), CodeSigningError);
}

TEST_F(CodeSigningCache, ConcurrentChecksAgree)
{
    auto other = testbed.signedSample("application", SigningTestbed::identityFolder("developer-id"), applicationIdentifier);
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    // Eight threads run twenty checks each and alternate between the two files, so cache lookups
    // and insertions for both overlap.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                try {
                    if ((t + i) % 2 == 0)
                        checkRequirement(file, requirement);
                    else
                        checkRequirement(other, productionRequirement(applicationIdentifier));
                } catch (const CodeSigningError&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace platform::codesign
