// Verifying a signed 20 MB executable: cold (nothing cached), from the cache, and sha256sum of the
// same file as the floor. Run by hand: build-<x>/bench/codesign/bench_codesign
#include "platform/codesign/CodeDirectory.h"
#include "platform/codesign/FileBytes.h"
#include "platform/codesign/ReadableFile.h"
#include "platform/codesign/RequirementCheck.h"
#include "platform/codesign/Signer.h"
#include "platform/codesign/VerificationCache.h"
#include "platform/codesign/Verifier.h"
#include "platform/posix/Subprocess.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace {

namespace cs = platform::codesign;
namespace fs = std::filesystem;

// The size of the generated program. Each throughput figure is iterations times this value, so 3
// iterations count as 60 MiB.
constexpr std::size_t programSize = 20 * 1024 * 1024;
const char* const requirement = "anchor apple generic and identifier \"com.example.bench\" and certificate leaf[field.1.2.840.113635.100.6.1.13]";

/// A temporary platform root trusting the build's anchors, with a signed 20 MB program in it.
struct Fixture {
    platform::testing::TemporaryFolder root;
    fs::path program;

    Fixture()
    {
        // The trusted anchors are copied under the temporary root, and QV_PLATFORM_ROOT then names
        // that root for the whole process.
        fs::create_directories(root / "Library/Security");
        fs::copy_file(QV_TRUSTED_ANCHORS, root / "Library/Security/QVTrustedAnchors.pem");
        ::setenv("QV_PLATFORM_ROOT", root.path().c_str(), 1);
        program = root / "program";
        std::vector<char> bytes(programSize);
        // A fixed seed writes the same bytes on every run, so timings from separate runs measure
        // the same input.
        std::mt19937_64 random(42);
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        std::ofstream(program, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        fs::path identity = QV_SIGNING_IDENTITY;
        // Signing happens only after the random bytes are written, so it works on the finished 20
        // MB file.
        cs::Signer::sign(program, cs::SigningIdentity::load(identity / "key.pem", identity / "chain.pem"),
                         {"com.example.bench", cs::CodeDirectory::runtimeFlag});
    }
};

// The static local is built once, on the first call, so the file is generated and signed once and
// shared by all benchmarks.
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void sha256sumProcess(benchmark::State& state)
{
    const std::string path = fixture().program.string();
    // The child's standard output goes to /dev/null, so the hash it prints never reaches the
    // benchmark's report.
    const auto nothing = platform::posix::UniqueFd::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        try {
            platform::posix::Subprocess::start(
                {.arguments = {"sha256sum", path}, .searchPath = true, .descriptors = {{STDOUT_FILENO, nothing.get()}}})
                .wait();
        } catch (const std::system_error&) {
            // A failed start marks the benchmark as skipped instead of letting the exception end
            // the run.
            state.SkipWithError("cannot start sha256sum");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * programSize));
}
BENCHMARK(sha256sumProcess)->Unit(benchmark::kMillisecond);

void sha256InProcess(benchmark::State& state)
{
    // The descriptor is opened once, outside the loop, so only the in-process hashing of
    // programSize bytes is timed.
    platform::posix::UniqueFd descriptor = cs::openReadable(fixture().program);
    for (auto _ : state)
        benchmark::DoNotOptimize(cs::FileBytes(descriptor.get()).sha256(programSize));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * programSize));
}
BENCHMARK(sha256InProcess)->Unit(benchmark::kMillisecond);

void verifyCold(benchmark::State& state)
{
    for (auto _ : state) {
        // Clearing the shared cache before each check means every iteration verifies from scratch.
        cs::VerificationCache::shared().clear();
        cs::checkRequirement(fixture().program, requirement);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * programSize));
}
BENCHMARK(verifyCold)->Unit(benchmark::kMillisecond);

void verifyCached(benchmark::State& state)
{
    // This untimed check fills the cache, so every timed call afterwards is answered from the
    // cache.
    cs::checkRequirement(fixture().program, requirement);
    for (auto _ : state)
        cs::checkRequirement(fixture().program, requirement);
}
BENCHMARK(verifyCached)->Unit(benchmark::kMicrosecond);

void verifyCachedThroughDescriptor(benchmark::State& state)
{
    platform::posix::UniqueFd descriptor = cs::openReadable(fixture().program);
    // Warms the cache through the descriptor, so the timed loop measures only cached checks by
    // descriptor.
    cs::checkRequirement(descriptor.get(), requirement);
    for (auto _ : state)
        cs::checkRequirement(descriptor.get(), requirement);
}
BENCHMARK(verifyCachedThroughDescriptor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
