#include "platform/log/Logging.h"

#include "platform/log/JournalSink.h"
#include "platform/log/StandardErrorSink.h"

#include <mutex>

namespace platform::log {

namespace {
std::mutex sinkMutex;
std::shared_ptr<Sink> currentSink;
bool chosen = false;
} // namespace

std::shared_ptr<Sink> Logging::makeDefaultSink()
{
    if (JournalSink::available())
        return std::make_shared<JournalSink>();
    return std::make_shared<StandardErrorSink>();
}

std::shared_ptr<Sink> Logging::sink()
{
    std::lock_guard lock(sinkMutex);
    if (!chosen) {
        currentSink = makeDefaultSink();
        chosen = true;
    }
    return currentSink;
}

void Logging::setSink(std::shared_ptr<Sink> sink)
{
    std::lock_guard lock(sinkMutex);
    currentSink = sink ? std::move(sink) : makeDefaultSink();
    chosen = true;
}

} // namespace platform::log
