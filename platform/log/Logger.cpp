/*
 * Renders each call into a record carrying the logger's subsystem and category. The record goes to
 * the thread's live LineBatch, or straight to the process sink when there is none. Names are
 * interned once in a process-wide set, so a logger holds only two pointers.
 */
#include "platform/log/Logger.h"

#include "platform/log/Format.h"
#include "platform/log/LineBatch.h"
#include "platform/log/Logging.h"

#include <mutex>
#include <set>
#include <span>

namespace platform::log {

namespace {

/// The one copy of each name a logger was made with; never freed (a process has a handful).
const std::string* kept(std::string_view name)
{
    // Leaked on purpose so the set and its lock outlive static destruction; loggers used during
    // exit still reach them.
    static std::mutex* const mutex = new std::mutex;
    static std::set<std::string, std::less<>>* const names = new std::set<std::string, std::less<>>;
    const std::lock_guard lock(*mutex);
    const auto found = names->find(name);
    // A std::set never moves its elements, so a returned pointer stays valid as names are added.
    return found != names->end() ? &*found : &*names->emplace(name).first;
}

} // namespace

Logger::Logger(std::string_view subsystem, std::string_view category) : subsystem_(kept(subsystem)), category_(kept(category))
{
}

void Logger::log(Level level, std::string_view format, std::initializer_list<Argument> arguments) const
{
    Record record{level, *subsystem_, *category_,
                  render(format, std::span<const Argument>(arguments.begin(), arguments.size()))};
    // hold moves the record only when it keeps it; on false the record is untouched and written
    // below.
    if (LineBatch::hold(std::move(record)))
        return;
    if (const auto sink = Logging::sink())
        sink->write(record);
}

void Logger::debug(std::string_view format, std::initializer_list<Argument> arguments) const
{
    log(Level::debug, format, arguments);
}

void Logger::info(std::string_view format, std::initializer_list<Argument> arguments) const
{
    log(Level::info, format, arguments);
}

void Logger::notice(std::string_view format, std::initializer_list<Argument> arguments) const
{
    log(Level::notice, format, arguments);
}

void Logger::error(std::string_view format, std::initializer_list<Argument> arguments) const
{
    log(Level::error, format, arguments);
}

void Logger::fault(std::string_view format, std::initializer_list<Argument> arguments) const
{
    log(Level::fault, format, arguments);
}

} // namespace platform::log
