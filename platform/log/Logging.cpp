#include "platform/log/Logging.h"

#include "platform/log/JournalSink.h"
#include "platform/log/StandardErrorSink.h"

#include <cstdlib>
#include <mutex>

namespace platform::log {

namespace {
std::mutex sinkMutex;
std::shared_ptr<Sink> currentSink;
bool replaced = false;
Level programLevel = Level::error;

Level standardErrorLevel()
{
    const char* named = std::getenv(Logging::levelVariable);
    if (named == nullptr)
        return programLevel;
    return levelNamed(named).value_or(programLevel);
}
} // namespace

std::shared_ptr<Sink> Logging::makeDefaultSink()
{
    if (JournalSink::available())
        return std::make_shared<JournalSink>();
    return std::make_shared<StandardErrorSink>(standardErrorLevel());
}

std::shared_ptr<Sink> Logging::sink()
{
    std::lock_guard lock(sinkMutex);
    if (!currentSink)
        currentSink = makeDefaultSink();
    return currentSink;
}

void Logging::setSink(std::shared_ptr<Sink> sink)
{
    std::lock_guard lock(sinkMutex);
    replaced = sink != nullptr;
    currentSink = replaced ? std::move(sink) : makeDefaultSink();
}

void Logging::setStandardErrorLevel(Level level)
{
    std::lock_guard lock(sinkMutex);
    programLevel = level;
    if (!replaced)
        currentSink.reset();
}

} // namespace platform::log
