#include "DaemonTestRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace qvdaemon {
namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using testing::DaemonTestRoot;

constexpr int clientCount = 50;
constexpr int requestsPerClient = 1500;
/// How far the daemon's resident memory may grow between a warmed-up state and the end of the run.
constexpr long allowedGrowthKiB = 4 * 1024;

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

/// Starts every client with its whole script, then collects each one's answers.
std::vector<std::vector<std::string>> runClients(const std::vector<std::vector<std::string>>& scripts)
{
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (const auto& script : scripts) {
        clients.push_back(DaemonTestRoot::client("qvdaemon_test_client"));
        for (const auto& line : script)
            clients.back()->writeLine(line);
        clients.back()->closeInput();
    }
    std::vector<std::vector<std::string>> answers;
    for (auto& client : clients) {
        answers.push_back(client->readAllLines());
        EXPECT_EQ(client->finish(), 0);
    }
    return answers;
}

TEST(DaemonSoak, ManyClientsOfMixedRequestsAreAllAnsweredInBoundedMemory)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the daemon's clients demand a root service behind a root-owned socket: run as root";
    DaemonTestRoot root;
    ASSERT_TRUE(fs::exists(root.socket())) << root.daemonLogText();

    const std::vector<std::string> browsers{"com.google.Chrome", "com.microsoft.edgemac"};
    std::mt19937 random(20261214);
    auto scriptOf = [&](int requests) {
        std::vector<std::string> script;
        for (int i = 0; i < requests; ++i)
            script.push_back(std::string(random() % 2 ? "install " : "remove ") + browsers[random() % 2]);
        return script;
    };

    // Warm up with every client at once, so the baseline has its queues and buffers.
    runClients(std::vector<std::vector<std::string>>(clientCount, scriptOf(5)));
    const long baseline = residentKiB(root.service().pid());
    ASSERT_GT(baseline, 0);

    std::vector<std::vector<std::string>> scripts;
    for (int i = 0; i < clientCount; ++i)
        scripts.push_back(scriptOf(requestsPerClient));
    const auto answers = runClients(scripts);

    for (std::size_t client = 0; client < scripts.size(); ++client) {
        ASSERT_EQ(answers[client].size(), scripts[client].size()) << "client " << client;
        for (std::size_t i = 0; i < scripts[client].size(); ++i) {
            const std::string& request = scripts[client][i];
            const std::string identifier = request.substr(request.find(' ') + 1);
            // A removal may find the descriptor already gone; every request still gets its answer.
            EXPECT_THAT(answers[client][i], ::testing::StartsWith(request + " -> " + identifier + " "))
                << "client " << client;
            if (request.rfind("install", 0) == 0) {
                EXPECT_EQ(answers[client][i], request + " -> " + identifier + " ok");
            }
        }
    }
    const long grown = residentKiB(root.service().pid()) - baseline;
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer freed memory sits in quarantine, so resident size says nothing there.
    EXPECT_LE(grown, allowedGrowthKiB) << "baseline " << baseline << " KiB";
#endif

    // The last word on each descriptor decides what stays: nothing else is left behind.
    runClients({{"install com.google.Chrome", "install com.microsoft.edgemac", "remove com.microsoft.edgemac"}});
    EXPECT_EQ(root.libraryFiles(), std::vector<std::string>{
                                       "Library/Application Support/Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json"});
    std::cout << "daemon resident memory: " << baseline << " KiB after warm-up, grew by " << grown << " KiB over "
              << clientCount * requestsPerClient << " requests" << std::endl;
}

} // namespace
} // namespace qvdaemon
