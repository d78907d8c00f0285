#include "platform/log/JournalSink.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace platform::log {

namespace {

void appendField(std::string& out, std::string_view name, std::string_view value)
{
    out += name;
    if (value.find('\n') == std::string_view::npos) {
        out += '=';
        out += value;
    } else {
        out += '\n';
        std::uint64_t length = value.size();
        for (int i = 0; i < 8; ++i, length >>= 8)
            out += static_cast<char>(length & 0xff);
        out += value;
    }
    out += '\n';
}

sockaddr_un addressOf(const std::string& path, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t copied = std::min(path.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path, path.data(), copied);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + copied + 1);
    return address;
}

} // namespace

JournalSink::JournalSink(std::string socketPath)
    : socketPath_(std::move(socketPath)), socket_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
      writer_(std::make_unique<BackgroundWriter>([this](std::span<const Record> records) { sendAll(records); }))
{
}

JournalSink::~JournalSink()
{
    // What still waits is sent before the socket goes.
    writer_.reset();
}

std::string JournalSink::encode(const Record& record, std::string_view identifier)
{
    std::string message;
    message.reserve(record.text.size() + record.subsystem.size() + record.category.size() + 96);
    appendField(message, "MESSAGE", record.text);
    appendField(message, "PRIORITY", std::to_string(journalPriority(record.level)));
    appendField(message, "SUBSYSTEM", record.subsystem);
    appendField(message, "CATEGORY", record.category);
    appendField(message, "SYSLOG_IDENTIFIER", identifier);
    return message;
}

void JournalSink::write(const Record& record)
{
    writeAll(std::span<const Record>(&record, 1));
}

void JournalSink::writeAll(std::span<const Record> records)
{
    if (socket_.valid())
        writer_->post(records);
}

void JournalSink::flush()
{
    writer_->flush();
}

void JournalSink::sendAll(std::span<const Record> records) const
{
    std::vector<std::string> messages;
    messages.reserve(records.size());
    for (const Record& record : records)
        messages.push_back(encode(record, program_invocation_short_name));
    socklen_t length = 0;
    sockaddr_un address = addressOf(socketPath_, length);
    std::vector<iovec> vectors(messages.size());
    std::vector<mmsghdr> headers(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        vectors[i] = iovec{messages[i].data(), messages[i].size()};
        headers[i].msg_hdr.msg_name = &address;
        headers[i].msg_hdr.msg_namelen = length;
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    for (std::size_t next = 0; next < messages.size();) {
        const int sent = ::sendmmsg(socket_.get(), headers.data() + next, static_cast<unsigned>(messages.size() - next), MSG_NOSIGNAL);
        if (sent > 0) {
            next += static_cast<std::size_t>(sent);
            continue;
        }
        // The first line not taken goes alone, the way a single line goes (a memory file when too large).
        send(messages[next]);
        ++next;
    }
}

void JournalSink::send(const std::string& message) const
{
    if (!sendDatagram(message) && (errno == EMSGSIZE || errno == ENOBUFS))
        sendInMemoryFile(message);
}

bool JournalSink::sendDatagram(const std::string& message) const
{
    socklen_t length = 0;
    const sockaddr_un address = addressOf(socketPath_, length);
    ssize_t sent = 0;
    do
        sent = ::sendto(socket_.get(), message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), length);
    while (sent < 0 && errno == EINTR);
    return sent >= 0;
}

void JournalSink::sendInMemoryFile(const std::string& message) const
{
    const posix::UniqueFd memoryFile(::memfd_create("journal-message", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!memoryFile.valid())
        return;
    const int file = memoryFile.get();
    std::size_t written = 0;
    while (written < message.size()) {
        const ssize_t n = ::write(file, message.data() + written, message.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
    // The journal reads only a file that can no longer change.
    if (::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return;
    socklen_t length = 0;
    sockaddr_un address = addressOf(socketPath_, length);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_name = &address;
    header.msg_namelen = length;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &file, sizeof(int));
    while (::sendmsg(socket_.get(), &header, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

bool JournalSink::available()
{
    struct stat info {};
    return ::stat(defaultSocket, &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace platform::log
