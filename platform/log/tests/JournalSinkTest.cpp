#include "platform/log/JournalSink.h"

#include "platform/foundation/tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>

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
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            fields[line.substr(0, equals)] = line.substr(equals + 1);
            at = end + 1;
            continue;
        }
        std::uint64_t length = 0;
        for (int i = 7; i >= 0; --i)
            length = (length << 8) | static_cast<unsigned char>(message[end + 1 + i]);
        fields[line] = message.substr(end + 9, length);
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
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~FakeJournal() { ::close(socket_); }

    const std::string& path() const { return path_; }

    /// The next message, read from the memory file when one came with it.
    std::string receive() const
    {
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
    JournalSink(journal.path()).write(Record{Level::error, "com.quorvel.QVInstallerApp", "qvinstallerd", "Refused pid 7"});

    const Fields fields = parse(journal.receive());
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
    EXPECT_EQ(message.rfind("MESSAGE\n", 0), 0u);
    EXPECT_EQ(parse(message).at("MESSAGE"), "first\nsecond=2\n");
    EXPECT_EQ(parse(message).at("PRIORITY"), "2");
}

TEST(JournalSinkTest, ALineTooLargeForADatagramTravelsInAMemoryFile)
{
    FakeJournal journal;
    const std::string text(4 << 20, 'x');
    JournalSink(journal.path()).write(Record{Level::info, "s", "c", text});

    const Fields fields = parse(journal.receive());
    EXPECT_EQ(fields.at("MESSAGE"), text);
    EXPECT_EQ(fields.at("PRIORITY"), "6");
}

} // namespace
} // namespace platform::log
