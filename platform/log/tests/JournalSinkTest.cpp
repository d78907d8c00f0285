/*
 * Tests JournalSink against FakeJournal, a datagram socket bound in a temporary folder, and reads
 * each datagram back with parse. receive never blocks: it returns <nothing> on an empty queue, so
 * tests can prove no extra datagram came. It returns <unsealed> for a memory file lacking the
 * seals.
 */
#include "platform/log/JournalSink.h"

#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace platform::log {
namespace {

using Fields = std::map<std::string, std::string>;

/// Reads the native protocol back: `NAME=value` lines and length-prefixed binary values.
Fields parse(const std::string& message)
{
    Fields fields;
    std::size_t at = 0;
    while (at < message.size()) {
        const std::size_t end = message.find('\n', at);
        const std::string line = message.substr(at, end - at);
        // A line with an equals sign is a plain field. Otherwise it is a name, then an 8-byte
        // length, the raw value and a line feed.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            fields[line.substr(0, equals)] = line.substr(equals + 1);
            at = end + 1;
            continue;
        }
        std::uint64_t length = 0;
        // The length is little-endian: i runs from the last byte down, so bytes 05 00 00 00 00 00
        // 00 00 give 5.
        for (int i = 7; i >= 0; --i)
            length = (length << 8) | static_cast<unsigned char>(message[end + 1 + i]);
        fields[line] = message.substr(end + 9, length);
        // Skips the name's line feed, the eight length bytes, the value and its closing line feed.
        at = end + 9 + length + 1;
    }
    return fields;
}

/// A datagram socket standing where the journal's would be.
class FakeJournal {
public:
    FakeJournal() : path_((folder_ / "socket").string()), socket_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // strncpy leaves the last byte of sun_path to the zeroed address as terminator.
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~FakeJournal() { ::close(socket_); }

    const std::string& path() const { return path_; }

    /// Queues one datagram of someone else's without waiting; false once the journal's queue is full.
    bool fillOnce() const
    {
        const int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        const char filler[] = "MESSAGE=filler\n";
        // MSG_DONTWAIT makes a send to a full queue fail at once, which is how the queue's limit
        // is found.
        const bool sent = ::sendto(sender, filler, sizeof filler - 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address),
                                   sizeof address) > 0;
        ::close(sender);
        return sent;
    }

    /// The next message, read from the memory file when one came with it.
    std::string receive() const
    {
        // Returns a 1 MiB buffer; lines larger than that arrive in a memory file, not in the
        // datagram.
        std::string data(1 << 20, '\0');
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        iovec vector{data.data(), data.size()};
        msghdr header{};
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t received = ::recvmsg(socket_, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (received < 0)
            return "<nothing>";
        data.resize(static_cast<std::size_t>(received));
        // With an SCM_RIGHTS descriptor, the message is the file's content and replaces the
        // datagram's own bytes.
        if (cmsghdr* rights = CMSG_FIRSTHDR(&header); rights != nullptr && rights->cmsg_type == SCM_RIGHTS) {
            int file = -1;
            std::memcpy(&file, CMSG_DATA(rights), sizeof file);
            // The journal reads only a file sealed against every change.
            constexpr int sealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
            const bool isSealed = (::fcntl(file, F_GET_SEALS) & sealed) == sealed;
            struct stat info {};
            ::fstat(file, &info);
            data.assign(static_cast<std::size_t>(info.st_size), '\0');
            ::pread(file, data.data(), data.size(), 0);
            ::close(file);
            if (!isSealed)
                return "<unsealed>";
        }
        return data;
    }

private:
    platform::testing::TemporaryFolder folder_;
    std::string path_;
    int socket_;
};

TEST(JournalSinkTest, SendsOneLineWithItsFields)
{
    FakeJournal journal;
    // The temporary sink is destroyed at the end of this statement, before receive reads.
    JournalSink(journal.path()).write(Record{Level::error, "com.quorvel.QVInstallerApp", "qvinstallerd", "Refused pid 7"});

    const Fields fields = parse(journal.receive());
    // PRIORITY 3 is LOG_ERR, the priority journalPriority gives an error line.
    EXPECT_EQ(fields, (Fields{{"MESSAGE", "Refused pid 7"},
                              {"PRIORITY", "3"},
                              {"SUBSYSTEM", "com.quorvel.QVInstallerApp"},
                              {"CATEGORY", "qvinstallerd"},
                              {"SYSLOG_IDENTIFIER", program_invocation_short_name}}));
}

TEST(JournalSinkTest, AValueWithALineFeedTravelsWithItsLength)
{
    FakeJournal journal;
    JournalSink(journal.path()).write(Record{Level::fault, "s", "c", "first\nsecond=2\n"});

    const std::string message = journal.receive();
    // A value with a line feed uses the length-prefixed form, so the datagram starts with the bare
    // name.
    EXPECT_EQ(message.rfind("MESSAGE\n", 0), 0u);
    EXPECT_EQ(parse(message).at("MESSAGE"), "first\nsecond=2\n");
    EXPECT_EQ(parse(message).at("PRIORITY"), "2");
}

TEST(JournalSinkTest, ALineTooLargeForADatagramTravelsInAMemoryFile)
{
    FakeJournal journal;
    // At 4 MiB the line is too large for a datagram, so it goes in a sealed memory file.
    const std::string text(4 << 20, 'x');
    JournalSink(journal.path()).write(Record{Level::info, "s", "c", text});

    const Fields fields = parse(journal.receive());
    EXPECT_EQ(fields.at("MESSAGE"), text);
    EXPECT_EQ(fields.at("PRIORITY"), "6");
}

TEST(JournalSinkTest, SeveralLinesArriveInTheirOrderEvenWithATooLargeOneAmongThem)
{
    FakeJournal journal;
    const std::string large(4 << 20, 'x');
    const std::vector<Record> records{Record{Level::notice, "s", "c", "first"}, Record{Level::info, "s", "c", large},
                                      Record{Level::debug, "s", "c", "third"}, Record{Level::error, "s", "c", "fourth"}};
    JournalSink(journal.path()).writeAll(records);

    for (const Record& record : records)
        EXPECT_EQ(parse(journal.receive()).at("MESSAGE"), record.text);
    // Exactly four datagrams arrive.
    EXPECT_EQ(journal.receive(), "<nothing>");
}

TEST(JournalSinkTest, ACallerGoesOnWhileTheJournalDoesNotRead)
{
    FakeJournal journal;
    JournalSink sink(journal.path());
    // The journal's queue is full: a line sent now waits until the journal reads again.
    int filled = 0;
    // Other senders' datagrams fill the receive queue until a non-blocking send fails.
    while (journal.fillOnce())
        ++filled;
    ASSERT_GT(filled, 0);

    // Returns while the queue is full, since sending happens on the sink's own thread.
    sink.write(Record{Level::notice, "s", "c", "while the journal stalls"});
    // Draining the fillers lets the waiting line in; flush then waits until it is sent.
    for (int i = 0; i < filled; ++i)
        journal.receive();
    sink.flush();
    EXPECT_EQ(parse(journal.receive()).at("MESSAGE"), "while the journal stalls");
}

TEST(JournalSinkTest, LinesOfSeveralThreadsArriveEachInItsOrderOnceFlushed)
{
    FakeJournal journal;
    JournalSink sink(journal.path());
    // Fewer than the journal's queue holds by default (net.unix.max_dgram_qlen is 10).
    constexpr int perThread = 3;
    std::vector<std::thread> threads;
    for (const std::string name : {"a", "b", "c"})
        threads.emplace_back([&sink, name] {
            for (int i = 0; i < perThread; ++i)
                sink.write(Record{Level::debug, "s", "c", name + std::to_string(i)});
        });
    for (auto& thread : threads)
        thread.join();
    sink.flush();

    std::map<char, int> next;
    for (int i = 0; i < 3 * perThread; ++i) {
        const std::string text = parse(journal.receive()).at("MESSAGE");
        // Lines of different threads may interleave; each thread's own numbers must arrive as 0,
        // 1, 2.
        EXPECT_EQ(std::stoi(text.substr(1)), next[text.front()]++) << text;
    }
    EXPECT_EQ(journal.receive(), "<nothing>");
}

} // namespace
} // namespace platform::log
