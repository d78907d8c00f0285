/*
 * Keeps the process's sink in one leaked, mutex-guarded State and builds the default sink lazily
 * on first use. The default is the journal when it is available, otherwise standard error filtered
 * at the level QV_LOG_LEVEL names, or at the program's level. setStandardErrorLevel drops a
 * default sink so that the next sink() call rebuilds it; a sink set with setSink is kept.
 */
#include "platform/log/Logging.h"

#include "platform/log/JournalSink.h"
#include "platform/log/StandardErrorSink.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform::log {

namespace {

/// Never destroyed: threads may still log while the process exits and its statics go.
struct State {
    std::mutex mutex;
    std::shared_ptr<Sink> sink;
    // True only for a sink given to setSink; it keeps setStandardErrorLevel from discarding that
    // sink.
    bool replaced = false;
    Level programLevel = Level::error;
    bool flushesAtExit = false;
    std::string platformSubsystem;
};

State& state()
{
    static State* const shared = new State;
    return *shared;
}

Level standardErrorLevel(Level programLevel)
{
    const char* named = std::getenv(Logging::levelVariable);
    if (named == nullptr)
        return programLevel;
    // A name that is no level, such as "loud", falls back to the program's level instead of
    // silencing output.
    return levelNamed(named).value_or(programLevel);
}

} // namespace

std::shared_ptr<Sink> Logging::makeDefaultSink()
{
    if (JournalSink::available())
        return std::make_shared<JournalSink>();
    return std::make_shared<StandardErrorSink>(standardErrorLevel(state().programLevel));
}

std::shared_ptr<Sink> Logging::sink()
{
    State& shared = state();
    std::lock_guard lock(shared.mutex);
    // Rebuilt after each reset. The exchange below registers flush with atexit only on the first
    // build.
    if (!shared.sink) {
        shared.sink = makeDefaultSink();
        // A sink may send in the background: what was logged before the process exits is sent.
        if (!std::exchange(shared.flushesAtExit, true))
            std::atexit(&Logging::flush);
    }
    return shared.sink;
}

void Logging::setSink(std::shared_ptr<Sink> sink)
{
    State& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.replaced = sink != nullptr;
    shared.sink = shared.replaced ? std::move(sink) : makeDefaultSink();
}

void Logging::setStandardErrorLevel(Level level)
{
    State& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.programLevel = level;
    if (!shared.replaced)
        shared.sink.reset();
}

void Logging::flush()
{
    std::shared_ptr<Sink> current;
    {
        State& shared = state();
        std::lock_guard lock(shared.mutex);
        current = shared.sink;
    }
    // Called outside the lock, so a flush that waits for a background sender does not block
    // threads asking for the sink.
    if (current)
        current->flush();
}

std::string Logging::platformSubsystem()
{
    State& shared = state();
    std::lock_guard lock(shared.mutex);
    return shared.platformSubsystem;
}

void Logging::setPlatformSubsystem(std::string subsystem)
{
    State& shared = state();
    std::lock_guard lock(shared.mutex);
    shared.platformSubsystem = std::move(subsystem);
}

} // namespace platform::log
