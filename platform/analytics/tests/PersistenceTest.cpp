/*
 * Integration tests of the client's on-disk queue. They check that events of a killed process
 * survive, that the byte bound is kept by dropping the oldest events, that items the client did
 * not write are skipped and left in place, that files get owner-only modes, and that a cut pending
 * line is skipped. Each test runs a real Analytics client against a local Collector from
 * ClientFixture. Often it uses two client lifetimes, so that what the first writes to disk is what
 * the second sends. The helpers read the queue folder directly and add up drop counts from the
 * captured log.
 */
#include "platform/analytics/tests/ClientFixture.h"
#include "platform/analytics/tests/ProbeProcess.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <set>

namespace platform::analytics::testing {
namespace {

using platform::log::Level;
using PersistenceTest = ClientFixture;

/// Runs the probe until it has tracked its events, then kills it with SIGKILL.
void trackInAProcessThatIsKilled(int port, int events)
{
    // The probe gets the port, first index 0, the event count and "wait". Its flushAt of a million
    // and one-hour interval mean it sends nothing before it is killed.
    ProbeProcess probe({std::to_string(port), "0", std::to_string(events), "wait"});
    ASSERT_EQ(probe.readLine(), "tracked");
    // SIGKILL runs no destructors or shutdown code, so only what the probe had already written to
    // disk can survive.
    ASSERT_TRUE(WIFSIGNALED(probe.kill()));
}

TEST_F(PersistenceTest, EventsOfAKilledProcessAreDeliveredAtTheNextStart)
{
    Collector collector;
    trackInAProcessThatIsKilled(collector.port(), 10);
    // A collector was listening the whole time, yet nothing arrived, so the events exist only on
    // disk.
    EXPECT_TRUE(collector.requests().empty());

    // The new client uses the same queue folder, so it finds the dead process's events and sends
    // them at start.
    Analytics client(configuration(collector.port()));
    ASSERT_TRUE(collector.waitForDelivered(10)) << "queued events go out at start without a flush";
    EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 10));

    client.track("After Restart");
    flushAndWait(client);
    const auto events = collector.deliveredEvents();
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events.back().at("anonymousId"), events.front().at("anonymousId"))
        << "the anonymous id survives the restart";
}

/// The bytes of every file in the folder and below.
std::uintmax_t bytesOnDisk(const std::filesystem::path& folder)
{
    // Only regular files add their sizes, so pending, batch, lock and id files all count, while
    // the directories themselves add nothing.
    std::uintmax_t bytes = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            bytes += item.file_size();
        }
    }
    return bytes;
}

/// The events of every batch in the queue.
std::size_t batchedEvents(const std::filesystem::path& queue)
{
    std::size_t events = 0;
    // The client stores one JSON event per line, so lines are counted as events.
    // directory_iterator throws if the batches folder does not exist.
    for (const auto& item : std::filesystem::directory_iterator(queue / "batches")) {
        std::ifstream input(item.path());
        for (std::string line; std::getline(input, line);) {
            ++events;
        }
    }
    return events;
}

/// The sum of the events that the log says were dropped.
std::size_t droppedInLog(const platform::log::CapturingSink& capture)
{
    // stoul reads the digits right after the lead and stops at the first non-digit, so the rest of
    // the message is ignored. For example, "...dropped the 12 oldest" adds 12.
    const std::string lead = "Analytics queue is full; dropped the ";
    std::size_t dropped = 0;
    for (const auto& record : capture.records()) {
        if (record.text.starts_with(lead)) {
            dropped += std::stoul(record.text.substr(lead.size()));
        }
    }
    return dropped;
}

TEST_F(PersistenceTest, DiskBoundCountsEverythingOnDiskAndDropsTheOldestEvents)
{
    auto capture = platform::log::CapturingSink::install();
    const int port = unusedPort();
    auto settings = configuration(port);
    // 100 events that each carry a 500-character string come to about 50 KB, well over the 16 KiB
    // bound, so some events must be dropped.
    settings.maxQueueBytes = 16 * 1024;
    {
        // The client is destroyed at the end of this scope, so it is gone before the queue is read
        // and before the next client starts.
        Analytics client(settings);
        // No flush and no collector: only the growth of the pending file makes the client seal.
        trackIndexed(client, 0, 100, std::string(500, 'x'));
        EXPECT_LE(bytesOnDisk(queueFolder()), settings.maxQueueBytes) << "the pending events count";
        flushAndWait(client);
        EXPECT_LE(bytesOnDisk(queueFolder()), settings.maxQueueBytes);
    }
    // Kept must lie strictly between 0 and 100, so that both keeping and dropping actually
    // happened.
    const std::size_t kept = batchedEvents(queueFolder());
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, 100u);
    // Each event is either kept in a batch or counted in a drop message, so the two add up to 100.
    EXPECT_EQ(droppedInLog(*capture), 100 - kept) << "every dropped event is logged";

    // Only now does a collector listen on the port that was dead before, so a fresh client
    // delivers the kept batches at start.
    Collector collector(port);
    Analytics client(settings);
    ASSERT_TRUE(collector.waitForDelivered(kept));
    // The kept events must be the newest ones. For example, with kept = 30, exactly indices 70
    // through 99 arrive.
    const int first = 100 - static_cast<int>(kept);
    EXPECT_EQ(indices(collector.deliveredEvents()), range(first, 100)) << "the newest events are kept";
}

std::string eventLine(int index)
{
    // Builds a queue line by hand in the shape the client stores, with message id M<index>. The
    // index in properties shows which file each delivered event came from.
    return R"({"type":"track","event":"Indexed","properties":{"index":)" + std::to_string(index) +
           R"(},"messageId":"M)" + std::to_string(index) + R"(","anonymousId":"A","timestamp":"T"})";
}

void writeFile(const std::filesystem::path& file, const std::string& contents)
{
    // The temporary stream writes the contents and closes at the end of the statement.
    std::ofstream(file) << contents;
}

TEST_F(PersistenceTest, WhatTheClientDidNotWriteInItsBatchFolderIsSkipped)
{
    const std::string batchName = "00000000000000000002.jsonl";
    struct Case {
        const char* name;
        /// The item that the client did not write, named in `batches`.
        std::string item;
        std::function<void(const std::filesystem::path& item)> make;
        std::vector<int> delivered;
        std::string logged;
    };
    const auto skipped = [](const std::string& item) {
        return "Skipped " + item + " in the analytics queue: the client did not write it.";
    };
    // 25 digits is longer than the 20-digit names in these batches, and the next case's 20 nines
    // exceed the largest unsigned 64-bit value.
    const std::string digits25(25, '0');
    const Case cases[] = {
        {"a name of 25 digits", digits25 + ".jsonl", [](const auto& item) { writeFile(item, eventLine(2) + '\n'); },
         {1}, skipped(digits25 + ".jsonl")},
        {"a name past 64 bits", "99999999999999999999.jsonl",
         [](const auto& item) { writeFile(item, eventLine(2) + '\n'); }, {1}, skipped("99999999999999999999.jsonl")},
        {"another name", "2.jsonl", [](const auto& item) { writeFile(item, eventLine(2) + '\n'); }, {1},
         skipped("2.jsonl")},
        {"a folder", batchName,
         [](const auto& item) {
             std::filesystem::create_directory(item);
             // A folder bearing a batch name holds a valid event inside, which must still not be
             // delivered.
             writeFile(item / "inside", eventLine(2) + '\n');
         },
         {1}, skipped(batchName)},
        {"a link", batchName,
         [](const auto& item) {
             // The link target sits three levels above the batches folder, outside the queue, so
             // following the link would read a file the client did not write.
             const auto target = item.parent_path().parent_path().parent_path() / "elsewhere.jsonl";
             writeFile(target, eventLine(2) + '\n');
             std::filesystem::create_symlink(target, item);
         },
         {1}, skipped(batchName)},
        {"a FIFO", batchName, [](const auto& item) { ASSERT_EQ(::mkfifo(item.c_str(), 0600), 0); }, {1},
         skipped(batchName)},
        {"lines that are no events", batchName,
         [](const auto& item) { writeFile(item, "not json\n[1]\n{\"cut\n" + eventLine(2) + '\n'); }, {1, 2},
         "Skipped 3 unreadable analytics events."},
    };
    // Each case gets its own data folder, so items made for one case are never seen by another
    // case's client.
    int index = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Pointing XDG_DATA_HOME at a fresh folder moves the whole queue there. The batches path
        // below mirrors the place the client reads under it.
        const auto data = data_ / std::to_string(index++);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        const auto batches = data / applicationIdentifier / "analytics" / "batches";
        std::filesystem::create_directories(batches);
        // The one valid batch gives index 1 in every case. The last case adds index 2 after three
        // unreadable lines in the same kind of file.
        writeFile(batches / "00000000000000000001.jsonl", eventLine(1) + '\n');
        row.make(batches / row.item);

        auto capture = platform::log::CapturingSink::install();
        Collector collector;
        {
            Analytics client(configuration(collector.port()));
            // The batches go out at start without a flush. The flush that follows settles anything
            // still pending before the client is destroyed.
            ASSERT_TRUE(collector.waitForDelivered(row.delivered.size()));
            flushAndWait(client);
        }
        EXPECT_EQ(indices(collector.deliveredEvents()), row.delivered);
        EXPECT_TRUE(capture->contains(Level::error, row.logged));
        // Only the cases that deliver a single event left the foreign item alone. symlink_status
        // checks the entry itself, so a link counts even if its target is gone.
        if (row.delivered.size() == 1) {
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(batches / row.item))) << "left alone";
        }
    }
}

// Checks that the queue ends up owner-only both under a umask that removes no permission bits and
// when an existing queue was left world-readable.
TEST_F(PersistenceTest, TheQueueIsItsUsersAloneWhateverTheUmask)
{
    const struct {
        const char* name;
        mode_t umask;
        bool leftOpenByAnEarlierVersion;
    } cases[] = {
        {"a umask that takes nothing away", 0, false},
        {"a queue that an earlier version left open", 022, true},
    };
    int index = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto data = data_ / std::to_string(index++);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        const auto queue = data / applicationIdentifier / "analytics";
        if (row.leftOpenByAnEarlierVersion) {
            std::filesystem::create_directories(queue / "batches");
            writeFile(queue / "anonymous-id", "8D3C4A2E-7B1F-4C5D-9E6A-0F1B2C3D4E5F\n");
            writeFile(queue / "batches" / "00000000000000000001.jsonl", eventLine(1) + '\n');
            for (const auto& item : std::filesystem::recursive_directory_iterator(queue)) {
                // Opens every item to group and others, 0755 for folders and 0644 for files, so
                // the client must tighten modes it did not set itself.
                std::filesystem::permissions(item.path(), item.is_directory() ? std::filesystem::perms(0755)
                                                                              : std::filesystem::perms(0644));
            }
            std::filesystem::permissions(queue, std::filesystem::perms(0755));
        }
        // umask applies to the whole process, so it is restored as soon as the client is gone,
        // before the checks and the next case.
        const mode_t previous = ::umask(row.umask);
        {
            Analytics client(configuration(unusedPort()));
            trackIndexed(client, 0, 3);
            flushAndWait(client);
        }
        ::umask(previous);

        std::set<std::string> files;
        // The queue folder itself must be 0700, even under umask 0.
        EXPECT_EQ(std::filesystem::status(queue).permissions(), std::filesystem::perms(0700));
        for (const auto& item : std::filesystem::recursive_directory_iterator(queue)) {
            // symlink_status judges a link by its own mode, not by the mode of its target.
            const auto mode = item.symlink_status().permissions();
            EXPECT_EQ(mode, item.is_directory() ? std::filesystem::perms(0700) : std::filesystem::perms(0600))
                << item.path();
            // Keeps only the first component of each relative path, so the set holds just the
            // top-level names.
            files.insert(item.path().lexically_relative(queue).begin()->string());
        }
        // In both cases the top level holds exactly these four names.
        EXPECT_EQ(files, (std::set<std::string>{"anonymous-id", "batches", "owner.lock", "pending.lock"}));
        EXPECT_FALSE(std::filesystem::is_empty(queue / "batches"));
    }
}

TEST_F(PersistenceTest, UnreadableLineLeftByACrashIsSkipped)
{
    auto capture = platform::log::CapturingSink::install();
    // Writes one whole line, then a second line cut off mid-string with no newline, the way an
    // interrupted append would leave it.
    std::filesystem::create_directories(queueFolder());
    std::ofstream(queueFolder() / "pending.jsonl")
        << R"({"type":"track","event":"Before Crash","messageId":"A","anonymousId":"B","timestamp":"T"})" << '\n'
        << R"({"type":"track","event":"Cut Sh)";

    Collector collector;
    Analytics client(configuration(collector.port()));
    ASSERT_TRUE(collector.waitForDelivered(1));
    flushAndWait(client);

    const auto events = collector.deliveredEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("event"), "Before Crash");
    // Only the cut line is skipped and logged; the whole line before it is still delivered.
    EXPECT_TRUE(capture->contains(Level::error, "Skipped 1 unreadable analytics events."));
}

} // namespace
} // namespace platform::analytics::testing
