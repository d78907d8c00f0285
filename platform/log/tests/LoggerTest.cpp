#include "platform/log/CapturingSink.h"
#include "platform/log/Logger.h"
#include "platform/log/Logging.h"
#include "platform/log/StandardErrorSink.h"

#include <gtest/gtest.h>

namespace platform::log {
namespace {

TEST(LoggerTest, CapturedLinesKeepLevelCategoryAndRedactedText)
{
    auto capture = CapturingSink::install();
    const Logger logger("com.quorvel.QVInstallerApp", "qvinstaller");
    logger.info("Tool invoked with the following options: %{public}s", {"chrome"});
    logger.notice("secret %s", {"value"});
    logger.fault("fault");

    const auto records = capture->records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].subsystem, "com.quorvel.QVInstallerApp");
    EXPECT_EQ(records[0].category, "qvinstaller");
    EXPECT_EQ(records[0].level, Level::info);
    EXPECT_EQ(records[0].text, "Tool invoked with the following options: chrome");
    EXPECT_TRUE(capture->contains(Level::notice, "secret <private>"));
    EXPECT_TRUE(capture->contains(Level::fault, "fault"));
}

TEST(LoggerTest, StandardErrorSinkWritesOneLinePerRecord)
{
    ::testing::internal::CaptureStderr();
    StandardErrorSink().write(Record{Level::error, "sub", "cat", "text"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "sub:cat [error] text\n");
}

TEST(LoggerTest, RemovingTheCaptureRestoresADefaultSink)
{
    {
        auto capture = CapturingSink::install();
    }
    EXPECT_EQ(dynamic_cast<CapturingSink*>(Logging::sink().get()), nullptr);
}

} // namespace
} // namespace platform::log
