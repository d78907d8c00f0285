/*
 * Tests LineBatch through a Logger with a CapturingSink installed per test. Lines wait for the
 * outermost batch, other threads are not held, and an exception still writes what was held.
 */
#include "platform/log/LineBatch.h"

#include "platform/log/CapturingSink.h"
#include "platform/log/Logger.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform::log {
namespace {

class LineBatchTest : public ::testing::Test {
protected:
    CapturingSink::Installation capture = CapturingSink::install();
    Logger logger{"s", "c"};
};

TEST_F(LineBatchTest, HoldsTheThreadsLinesUntilItEndsThenWritesThemInOrder)
{
    {
        const LineBatch batch;
        logger.notice("first");
        {
            const LineBatch inner;
            logger.debug("second");
        }
        // The other thread has no batch, so its line reaches the sink at once, ahead of the held
        // lines.
        std::thread([&] { logger.error("elsewhere"); }).join();
        EXPECT_EQ(capture->texts("c"), std::vector<std::string>{"elsewhere"});
        logger.error("third");
    }
    EXPECT_EQ(capture->texts("c"), (std::vector<std::string>{"elsewhere", "first", "second", "third"}));

    logger.info("after");
    EXPECT_EQ(capture->texts("c").back(), "after");
}

TEST_F(LineBatchTest, WritesWhatItHeldWhenAnExceptionLeavesIt)
{
    try {
        // The destructor runs while the exception unwinds, writing the held line.
        const LineBatch batch;
        logger.error("before the failure");
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(capture->texts("c"), std::vector<std::string>{"before the failure"});
}

} // namespace
} // namespace platform::log
