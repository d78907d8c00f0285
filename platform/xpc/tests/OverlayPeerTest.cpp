// A peer run from an overlay mount, as on a live image or in a container. The layers are file systems
// of their own (and inode numbers are not made unique across them), so the memory map lists a file
// under the overlay's device while stat answers one of its layer's, and files of different layers can
// be listed under the same inode number.
#include "TestClient.h"
#include "TestRoot.h"

#include "platform/testsupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace platform::xpc {
namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using platform::testing::TemporaryFolder;
using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.overlay";
constexpr uid_t nobody = 65534;
const std::vector<std::string> served{"loaded", "reply first"};
const std::vector<std::string> refused{"loaded", "error 4102", "invalidated"};

int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:"))
            return std::stoi(line.substr(8));
    }
    return 0;
}

void own(const fs::path& file, uid_t owner, mode_t mode)
{
    ASSERT_EQ(::chown(file.c_str(), owner, 0), 0);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

void install(const fs::path& source, const fs::path& target, uid_t owner, mode_t mode)
{
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target);
    own(target, owner, mode);
}

ino_t inodeOf(const fs::path& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ino;
}

/// Copies `source` to `target`, creating it again until its file system gives it inode `number`
/// (tmpfs numbers its files in turn), so that it shares that number with a file of another layer.
void installAsNumber(const fs::path& source, const fs::path& target, ino_t number, uid_t owner, mode_t mode)
{
    fs::create_directories(target.parent_path());
    for (;;) {
        fs::copy_file(source, target);
        const ino_t got = inodeOf(target);
        ASSERT_LE(got, number) << "the layer already numbered past " << number;
        if (got == number)
            break;
        fs::remove(target);
    }
    own(target, owner, mode);
}

/// The service in this process and the peers it starts share a private mount namespace, entered
/// before the first thread so that every thread of the service has it.
class OverlayPeerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (::geteuid() != 0)
            unavailable() = "mounting an overlay needs root";
        else if (threadCount() != 1)
            unavailable() = "the mount namespace must be entered before the first thread";
        else if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            unavailable() = "cannot enter a private mount namespace";
    }

    static std::string& unavailable()
    {
        static std::string reason;
        return reason;
    }

    void SetUp() override
    {
        if (!unavailable().empty())
            GTEST_SKIP() << unavailable();
        for (const fs::path& layer : {lowerLayer, upperLayer}) {
            fs::create_directories(layer);
            ASSERT_EQ(::mount("tmpfs", layer.c_str(), "tmpfs", 0, "mode=0755"), 0);
            mounted.push_back(layer);
        }
        // Numbers used up in the lower layer, so that the upper one can still reach each of its files'.
        for (int count = 0; count < 64; ++count) {
            std::ofstream(lowerLayer / "spent").close();
            fs::remove(lowerLayer / "spent");
        }
        fs::create_directories(lower);
        fs::create_directories(upper);
        fs::create_directories(work);
        install(TestRoot::program("xpc_test_peer"), lower / "xpc_test_peer", 0, 0755);
        install(library, lower / "closed/lib.so", 0, 0644);
        install(library, upper / "upper/lib.so", 0, 0644);
        install(library, lower / "open/lib.so", 0, 0666);
        install(library, lower / "others/lib.so", nobody, 0644);
        installAsNumber(library, upper / "twin/lib.so", inodeOf(lower / "xpc_test_peer"), nobody, 0644);
        install(library, lower / "covered/lib.so", 0, 0644);
        install(library, folder / "cover/lib.so", 0, 0644);
        install(library, lower / "target/lib.so", 0, 0644);
        installAsNumber(library, upper / "linked/via/lib.so", inodeOf(lower / "target/lib.so"), nobody, 0644);
        fs::create_directories(folder / "links");
        fs::create_directory_symlink(merged / "target", folder / "links/via");
        mountOverlay();
        if (IsSkipped())
            return;
        listener.setDelegate(delegate);
        listener.setConnectionCodeSigningRequirement(TestRoot::peerRequirement());
        listener.resume();
    }

    void TearDown() override
    {
        for (auto target = mounted.rbegin(); target != mounted.rend(); ++target)
            ::umount2(target->c_str(), MNT_DETACH);
    }

    /// Mounts the layers at `merged`; skips the test when overlayfs cannot be mounted.
    void mountOverlay()
    {
        fs::create_directories(merged);
        const std::string options = "lowerdir=" + lower.string() + ",upperdir=" + upper.string() + ",workdir=" + work.string()
                                    + ",xino=off";
        if (::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
            GTEST_SKIP() << "overlayfs cannot be mounted here";
        mounted.push_back(merged);
    }

    /// Runs the peer from the overlay: it loads `loaded`, then `whileMapped` runs, then it calls.
    std::vector<std::string> loadThenCall(const fs::path& loaded, const std::function<void()>& whileMapped)
    {
        ChildProcess peer({(merged / "xpc_test_peer").string(), "load-then-call", loaded.string(), serviceName});
        std::vector<std::string> lines{peer.readLine().value_or("(nothing)")};
        whileMapped();
        peer.writeLine("go on");
        for (auto& line : peer.readAllLines())
            lines.push_back(std::move(line));
        return lines;
    }

    /// Mounts `covering` over `target`, in this namespace only.
    void cover(const fs::path& target, const fs::path& covering)
    {
        ASSERT_EQ(::mount(covering.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0);
        mounted.push_back(target);
    }

    TestRoot root;
    std::shared_ptr<testing::RecordingDelegate> delegate = std::make_shared<testing::RecordingDelegate>();
    Listener listener{serviceName, ServiceDomain::user};
    TemporaryFolder folder;
    const fs::path lowerLayer = folder / "lower-fs";
    const fs::path upperLayer = folder / "upper-fs";
    const fs::path lower = lowerLayer / "layer";
    const fs::path upper = upperLayer / "layer";
    const fs::path work = upperLayer / "work";
    const fs::path merged = folder / "merged";
    const fs::path library = TestRoot::program("libxpc_test_pause_when_loaded.so");
    std::vector<fs::path> mounted;
};

TEST_F(OverlayPeerTest, APeerIsServedForItsOwnAndRootsClosedCodeAndRefusedForAnyOther)
{
    struct Case {
        const char* name;
        fs::path library;
        std::function<void()> whileMapped;
        std::vector<std::string> expected;
    };
    const std::function<void()> nothing = [] {};
    const std::vector<Case> cases{
        {"root's closed library of the lower layer", merged / "closed/lib.so", nothing, served},
        {"root's closed library of the upper layer", merged / "upper/lib.so", nothing, served},
        {"a library others may write", merged / "open/lib.so", nothing, refused},
        {"a library of another user", merged / "others/lib.so", nothing, refused},
        {"another user's library listed under the executable's inode number", merged / "twin/lib.so", nothing, refused},
        {"a library whose path names another of root's files once it is mapped", merged / "covered/lib.so",
         [&] { cover(merged / "covered", folder / "cover"); }, refused},
        {"another user's library whose path leads through a link to root's file of its inode number",
         merged / "linked/via/lib.so", [&] { cover(merged / "linked", folder / "links"); }, refused},
    };
    for (const auto& each : cases)
        EXPECT_EQ(loadThenCall(each.library, each.whileMapped), each.expected) << each.name;
    EXPECT_EQ(delegate->service->received, 2);
}

TEST_F(OverlayPeerTest, CodeLoadedAfterTheFirstCallIsProvedByItsOwnPath)
{
    // The executable is proved by the first call; a file listed under its identity later is not it.
    auto callLoadThenCall = [&](const fs::path& loaded) {
        ChildProcess peer({(merged / "xpc_test_peer").string(), "call-twice", serviceName, loaded.string()});
        std::vector<std::string> lines{peer.readLine().value_or("(nothing)")};
        peer.writeLine("go on");
        lines.push_back(peer.readLine().value_or("(nothing)"));
        peer.writeLine("go on");
        for (auto& line : peer.readAllLines())
            lines.push_back(std::move(line));
        return lines;
    };
    EXPECT_EQ(callLoadThenCall(merged / "closed/lib.so"), (std::vector<std::string>{"reply first", "loaded", "reply second"}));
    EXPECT_EQ(callLoadThenCall(merged / "twin/lib.so"), (std::vector<std::string>{"reply first", "loaded", "error 4102", "invalidated"}));
    EXPECT_EQ(delegate->service->received, 3);
}

} // namespace
} // namespace platform::xpc
