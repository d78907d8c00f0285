/*
 * Relays frames between a link socket and a service socket on one thread that polls both. Frames
 * from the service pass to the link, and frames from the link pass to the service only as declared
 * calls. Every frame is decoded by a FrameReader and written anew by encodeFrame. The link is not
 * read until a welcome frame from the service has been sent on to it.
 */
#include "platform/xpc/FrameRelay.h"

#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameReader.h"
#include "platform/xpc/UnixSocket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform::xpc {

namespace {

enum class Read { more, ended, failed };

/// One read of what the socket holds into the reader.
Read readInto(int socket, FrameReader& reader)
{
    // 64 KiB per read; a longer frame is assembled across several reads by the FrameReader.
    std::uint8_t buffer[64 * 1024];
    ssize_t count;
    do {
        count = ::recv(socket, buffer, sizeof buffer, 0);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        return Read::failed;
    // End of stream counts as clean only between frames; ending inside a frame is reported as a
    // failure.
    if (count == 0)
        return reader.holdsPartialFrame() ? Read::failed : Read::ended;
    reader.append(buffer, static_cast<std::size_t>(count));
    return Read::more;
}

bool send(int socket, const Frame& frame)
{
    const std::vector<std::uint8_t> bytes = encodeFrame(frame);
    return writeAll(socket, bytes.data(), bytes.size());
}

} // namespace

bool FrameRelay::isDeclaredCall(const Frame& frame) const
{
    if (frame.type != FrameType::call)
        return false;
    // A call passes only when its selector is declared and its arguments fit the declared kinds.
    // It must also carry a nonzero call id exactly when the method declares a reply.
    const MethodSignature* method = interface_.method(frame.selector);
    return method != nullptr && Interface::matches(method->arguments, frame.arguments)
           && method->reply.has_value() == (frame.callId != 0);
}

bool FrameRelay::run()
{
    FrameReader fromService;
    FrameReader fromLink;
    bool welcomed = false;
    try {
        for (;;) {
            // Until welcomed, the link is polled with no events, so only hang-up or error can wake
            // it and none of its bytes are read.
            pollfd sides[2] = {{service_, POLLIN, 0}, {link_, static_cast<short>(welcomed ? POLLIN : 0), 0}};
            if (::poll(sides, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (sides[1].revents != 0) {
                // Hung up before the service admitted this process: nothing of it may pass.
                if (!welcomed)
                    return true;
                const Read read = readInto(link_, fromLink);
                // A clean end of the link ends the relay with true; a failed or mid-frame end ends
                // it with false.
                if (read != Read::more)
                    return read == Read::ended;
                while (auto frame = fromLink.next()) {
                    if (!isDeclaredCall(*frame) || !send(service_, *frame))
                        return false;
                }
            }
            if (sides[0].revents != 0) {
                const Read read = readInto(service_, fromService);
                if (read != Read::more)
                    return read == Read::ended;
                while (auto frame = fromService.next()) {
                    // Set as the welcome is relayed, so the link is polled for input from the next
                    // loop on.
                    welcomed = welcomed || frame->type == FrameType::welcome;
                    if (!send(link_, *frame))
                        return false;
                }
            }
        }
    } catch (const FrameError&) {
        // An oversized or malformed frame from either side ends the relay as a protocol fault.
        return false;
    }
}

} // namespace platform::xpc
