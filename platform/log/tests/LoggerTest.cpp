/*
 * Tests Logger with a capturing sink, and StandardErrorSink's format and filtering. Also checks
 * the default sink's level from QV_LOG_LEVEL and the program, the return to a default after a
 * capture, and logging through a static logger while the process exits.
 */
#include "platform/log/CapturingSink.h"
#include "platform/log/Logger.h"
#include "platform/log/Logging.h"
#include "platform/log/StandardErrorSink.h"

#include "platform/log/JournalSink.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace platform::log {
namespace {

TEST(LoggerTest, CapturedLinesKeepLevelCategoryAndRedactedText)
{
    auto capture = CapturingSink::install();
    const Logger logger("com.quorvel.QVInstallerApp", "qvinstaller");
    logger.info("Tool invoked with the following options: %{public}s", {"chrome"});
    // Plain %s is private, so the stored text already holds <private>.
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

TEST(LoggerTest, StandardErrorSinkLeavesOutLinesBelowItsLevel)
{
    ::testing::internal::CaptureStderr();
    StandardErrorSink sink(Level::error);
    for (Level level : {Level::debug, Level::info, Level::notice, Level::error, Level::fault})
        sink.write(Record{level, "s", "c", levelName(level)});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "s:c [error] error\ns:c [fault] fault\n");
}

TEST(LoggerTest, WithoutAJournalStandardErrorTakesErrorsUnlessTheEnvironmentAsksForMore)
{
    // With a journal present the default sink is not standard error, so there would be nothing to
    // capture.
    if (JournalSink::available())
        GTEST_SKIP() << "a journal listens here, so lines go there instead of to standard error";
    struct Case {
        const char* variable;
        std::optional<Level> programLevel;
        const char* expected;
    };
    // "DEFAULT" matches notice in any case, so notice and error show. "fault" hides all three, and
    // "loud" names no level and falls back to error. The variable "error" overrides a program
    // level of debug.
    const Case cases[] = {
        {nullptr, std::nullopt, "s:c [error] error\n"},
        {"debug", std::nullopt, "s:c [debug] debug\ns:c [default] default\ns:c [error] error\n"},
        {"DEFAULT", std::nullopt, "s:c [default] default\ns:c [error] error\n"},
        {"fault", std::nullopt, ""},
        {"loud", std::nullopt, "s:c [error] error\n"},
        {nullptr, Level::debug, "s:c [debug] debug\ns:c [default] default\ns:c [error] error\n"},
        {"error", Level::debug, "s:c [error] error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "unset");
        if (c.variable)
            ::setenv(Logging::levelVariable, c.variable, 1);
        // Also drops the default sink, so the logger below gets one rebuilt from this case's
        // variable and level.
        Logging::setStandardErrorLevel(c.programLevel.value_or(Level::error));
        ::testing::internal::CaptureStderr();
        const Logger logger("s", "c");
        logger.debug("debug");
        logger.notice("default");
        logger.error("error");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
        ::unsetenv(Logging::levelVariable);
    }
    // Restores the level later tests expect.
    Logging::setStandardErrorLevel(Level::error);
}

TEST(LoggerTest, RemovingTheCaptureRestoresADefaultSink)
{
    {
        auto capture = CapturingSink::install();
    }
    // Once the installation is gone, the process's sink is no longer a CapturingSink.
    EXPECT_EQ(dynamic_cast<CapturingSink*>(Logging::sink().get()), nullptr);
}

// A program's threads may still log while its main thread returns and the statics are destroyed:
// the static logger and the process's sink must still be there for them (ThreadSanitizer sees it).
TEST(LoggerTest, AThreadLogsThroughAStaticLoggerWhileTheProcessExits)
{
    // Runs in a child, so the exit sequence happens without ending the test process.
    const pid_t child = ::fork();
    if (child == 0) {
        // Silences the child's standard error, where the thread's lines go when no journal
        // listens.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        // Run at exit after the statics made below are gone: the thread logs meanwhile.
        std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
        static const Logger logger("com.quorvel.QVInstallerApp", "a category whose name is kept on the heap");
        std::thread([] {
            for (;;)
                logger.error("still logging");
        }).detach();
        // Lets the thread start logging before exit begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must exit normally with status 0, not crash while its thread logs.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace platform::log
