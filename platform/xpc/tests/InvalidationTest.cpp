#include "TestClient.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::xpc {
namespace {

using testing::TestRoot;

constexpr const char* serviceName = "com.quorvel.test.invalidation";

/// What became of calls sent from several threads: how many were answered, the codes of those that
/// failed, and whether the connection's end has been reported.
class CallOutcomes {
public:
    void replied() { change([&] { ++replies_; }); }
    void failed(std::int64_t code) { change([&] { ++failures_[code]; }); }
    void ended() { change([&] { ended_ = true; }); }

    bool waitForEnd() { return wait([&] { return ended_; }); }
    /// True once `sent` calls have come back, each answered or failed with 4099.
    bool waitForAll(int sent)
    {
        return wait([&] { return replies_ + failures_[4099] == sent; }) && failures_.size() == 1;
    }
    std::string summary()
    {
        std::lock_guard lock(mutex_);
        std::string text = std::to_string(replies_) + " answered";
        for (const auto& [code, count] : failures_)
            text += ", " + std::to_string(count) + " failed with " + std::to_string(code);
        return text;
    }

private:
    void change(const std::function<void()>& apply)
    {
        std::lock_guard lock(mutex_);
        apply();
        changed_.notify_all();
    }
    bool wait(const std::function<bool()>& done)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), done);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int replies_ = 0;
    std::map<std::int64_t, int> failures_{{4099, 0}};
    bool ended_ = false;
};

TEST(InvalidationTest, MessagesSentWhileTheOwnerInvalidatesTheConnectionFailInsteadOfWaiting)
{
    TestRoot root;
    Listener listener{serviceName, ServiceDomain::user};
    // The service's ends of earlier rounds may still be closing: no bound of the service is tested here.
    ConnectionLimits roomy;
    roomy.maximumConnections = roomy.maximumConnectionsPerUser = 256;
    listener.setConnectionLimits(roomy);
    const auto delegate = std::make_shared<testing::RecordingDelegate>();
    listener.setDelegate(delegate);
    listener.resume();

    // Other threads keep calling while the connection ends: each call is answered, or fails with
    // 4099 once the end has begun, never left waiting. Many rounds, as the moment in which the end
    // takes the waiting calls away is short.
    constexpr int rounds = 200;
    constexpr int senders = 3;
    for (int round = 0; round < rounds; ++round) {
        const auto outcomes = std::make_shared<CallOutcomes>();
        const auto connection = std::make_shared<Connection>(serviceName, 0);
        connection->setRemoteObjectInterface(Interface::withProtocol(testing::testProtocol()));
        connection->setInvalidationHandler([outcomes] { outcomes->ended(); });
        const auto proxy = connection->remoteObjectProxyWithErrorHandler(
            [outcomes](const platform::Error& error) { outcomes->failed(error.code()); });
        const auto call = [&] { proxy.send("echo:reply:", {Value("x")}, [outcomes](const Arguments&) { outcomes->replied(); }); };
        connection->resume();
        call();
        ASSERT_TRUE(outcomes->waitForAll(1)) << outcomes->summary();

        std::atomic<int> sent = 1;
        std::atomic<bool> ended = false;
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; ++s) {
            threads.emplace_back([&] {
                // On for a few calls after the end, so that the calls span all of it.
                for (int afterEnd = 0; afterEnd < 3; afterEnd += ended ? 1 : 0) {
                    call();
                    ++sent;
                }
            });
        }
        connection->invalidate();
        const bool invalidated = outcomes->waitForEnd();
        ended = true;
        for (auto& thread : threads)
            thread.join();
        ASSERT_TRUE(invalidated);
        ASSERT_TRUE(outcomes->waitForAll(sent)) << "round " << round << ": " << outcomes->summary() << " of " << sent << " calls";
    }
}

} // namespace
} // namespace platform::xpc
