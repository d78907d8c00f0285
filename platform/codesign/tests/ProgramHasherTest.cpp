/*
 * Tests that a program hash taken while a file is copied is trusted only for the copy exactly as
 * written. copyWhileHashing copies a signed sample in 1000-byte pieces through a ProgramHasher and
 * optionally disturbs the source after the first piece; the returned hash is then given to
 * Verifier or VerificationCache. unreadableCopy opens the copy so it cannot be read, which shows
 * whether a later check was answered from the cache.
 */
#include "RequirementTexts.h"
#include "SigningTestbed.h"

#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/ProgramHasher.h"
#include "platform/codesign/RequirementCheck.h"
#include "platform/codesign/ReadableFile.h"
#include "platform/codesign/VerificationCache.h"
#include "platform/codesign/Verifier.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace platform::codesign {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr std::size_t pieceSize = 1000;

class CodeSigningProgramHash : public ::testing::Test {
protected:
    SigningTestbed testbed;
    // A daemon sample signed with the developer-id identity, the source for every copy.
    fs::path source = testbed.signedSample("daemon", SigningTestbed::identityFolder("developer-id"), daemonIdentifier);
    // Created with O_EXCL, so it must not exist yet; a second copy in one test needs it removed
    // first.
    fs::path copy = testbed.root() / "copy";

    /// Copies `from` into a new file in pieces through a hasher, the way blessing copies a helper, doing
    /// `afterFirstPiece` to the source once the first piece is written. The copy, open, and its hash.
    std::pair<posix::UniqueFd, std::optional<WrittenProgramHash>> copyWhileHashing(const fs::path& from,
                                                                           const std::function<void(int source)>& afterFirstPiece = {})
    {
        // The source is opened read-write so afterFirstPiece can write to it or truncate it
        // mid-copy.
        posix::UniqueFd input(::open(from.c_str(), O_RDWR | O_CLOEXEC));
        posix::UniqueFd output(::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ProgramHasher hasher(input.get());
        unsigned char piece[pieceSize];
        // Reads until end of file; first is true only for the first piece, so afterFirstPiece runs
        // once.
        for (bool first = true;; first = false) {
            const ssize_t read = ::read(input.get(), piece, sizeof piece);
            EXPECT_GE(read, 0);
            if (read <= 0)
                break;
            EXPECT_EQ(::write(output.get(), piece, static_cast<std::size_t>(read)), read);
            hasher.add({piece, static_cast<std::size_t>(read)});
            if (first && afterFirstPiece)
                afterFirstPiece(input.get());
        }
        // An empty result means no hash (see NoHashUnlessTheWholeProgramWentPast).
        auto written = hasher.finish(output.get());
        return {std::move(output), std::move(written)};
    }

    /// A descriptor that can be inspected but not read: a check through it succeeds only from the cache.
    posix::UniqueFd unreadableCopy() const { return posix::UniqueFd(::open(copy.c_str(), O_PATH | O_CLOEXEC)); }
};

TEST_F(CodeSigningProgramHash, ACopyVerifiesWithTheHashTakenWhileItWasWritten)
{
    auto [file, written] = copyWhileHashing(source);
    ASSERT_TRUE(written);
    // A plain verify hashes the copy itself, so matching length and hash show the hasher saw the
    // same program bytes.
    const VerifiedSignature readBack = Verifier::verify(file.get());
    EXPECT_EQ(written->programLength, readBack.codeDirectory.programLength);
    EXPECT_EQ(written->sha256, readBack.codeDirectory.programHash);
    EXPECT_EQ(Verifier::verify(file.get(), *written).codeDirectory.identifier, daemonIdentifier);
}

TEST_F(CodeSigningProgramHash, TheResultIsKeptForTheChecksThatFollow)
{
    auto [file, written] = copyWhileHashing(source);
    ASSERT_TRUE(written);
    // Before any cache entry the unreadable descriptor must fail. After verify with the written
    // hash it succeeds, so that result was kept.
    EXPECT_THROW(checkRequirement(unreadableCopy().get(), productionRequirement(daemonIdentifier)), CodeSigningError);
    VerificationCache::shared().verify(file.get(), *written);
    EXPECT_NO_THROW(checkRequirement(unreadableCopy().get(), productionRequirement(daemonIdentifier)));
}

TEST_F(CodeSigningProgramHash, ASourceChangedDuringTheCopyIsRefused)
{
    auto [file, written] = copyWhileHashing(source, [](int input) {
        const unsigned char changed = 0x5a;
        // The byte at 3000 is changed after only the first 1000 bytes were copied, so the copy and
        // its hash both carry the new byte. Neither matches the signed hash, so the failure is
        // modifiedProgram.
        ASSERT_EQ(::pwrite(input, &changed, 1, 3 * pieceSize), 1);
    });
    ASSERT_TRUE(written);
    try {
        VerificationCache::shared().verify(file.get(), *written);
        FAIL() << "a copy of a source changed while it was copied passed";
    } catch (const CodeSigningError& error) {
        EXPECT_EQ(error.failure(), CodeSigningFailure::modifiedProgram);
    }
}

// One way of invalidating the written hash, with whether the verify should then throw.
struct Reuse {
    const char* name;
    /// Does what the case says to the copy or the hash; the file then to verify with the hash.
    std::function<fs::path(WrittenProgramHash&, const fs::path& copy)> change;
    bool refused;
};

class CodeSigningProgramHashReuse : public CodeSigningProgramHash, public ::testing::WithParamInterface<Reuse> {};

// The hash is taken for what it says, but only for the file as it was written and the program length
// its trailer names: otherwise the file is read and hashed again.
TEST_P(CodeSigningProgramHashReuse, AHashOfOtherBytesIsTrustedOnlyForTheFileAsWritten)
{
    auto [file, written] = copyWhileHashing(source);
    ASSERT_TRUE(written);
    // The hash is corrupted so a throw shows it was used; when it is not used, the file is hashed
    // afresh and passes.
    written->sha256.front() ^= 0xff;
    const posix::UniqueFd checked = openReadable(GetParam().change(*written, copy));
    if (GetParam().refused)
        EXPECT_THROW(Verifier::verify(checked.get(), *written), CodeSigningError);
    else
        EXPECT_NO_THROW(Verifier::verify(checked.get(), *written));
}

INSTANTIATE_TEST_SUITE_P(
    Reuses, CodeSigningProgramHashReuse,
    ::testing::Values(Reuse{"fileAsWritten", [](WrittenProgramHash&, const fs::path& copy) { return copy; }, true},
                      Reuse{"fileTouchedSince",
                            [](WrittenProgramHash&, const fs::path& copy) {
                                // The access time is left alone and the modification time is set
                                // to one second, which changes the identity that holdsFor
                                // compares.
                                const timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
                                EXPECT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
                                return copy;
                            },
                            false},
                      Reuse{"anotherFile",
                            [](WrittenProgramHash&, const fs::path& copy) {
                                const fs::path other = copy.parent_path() / "other";
                                // A byte-identical copy is a different file, so the hash does not
                                // hold for it.
                                fs::copy_file(copy, other);
                                return other;
                            },
                            false},
                      Reuse{"anotherProgramLength",
                            [](WrittenProgramHash& written, const fs::path& copy) {
                                // A length that differs from the trailer's prevents programHash
                                // from using the hash.
                                written.programLength -= 1;
                                return copy;
                            },
                            false}),
    [](const ::testing::TestParamInfo<Reuse>& testCase) { return std::string(testCase.param.name); });

TEST_F(CodeSigningProgramHash, NoHashUnlessTheWholeProgramWentPast)
{
    // An unsigned file yields no hash, and neither does a source truncated to 2000 bytes after the
    // first piece.
    EXPECT_FALSE(copyWhileHashing(testbed.copyOfSample("unsigned")).second);
    fs::remove(copy);
    EXPECT_FALSE(copyWhileHashing(source, [](int input) { ASSERT_EQ(::ftruncate(input, 2 * pieceSize), 0); }).second);
}

} // namespace
} // namespace platform::codesign
