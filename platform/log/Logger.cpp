#include "platform/log/Logger.h"

#include "platform/log/Format.h"
#include "platform/log/LineBatch.h"
#include "platform/log/Logging.h"

#include <span>

namespace platform::log {

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category))
{
}

void Logger::log(Level level, std::string_view format, std::initializer_list<Argument> arguments) const
{
    Record record{level, subsystem_, category_,
                  render(format, std::span<const Argument>(arguments.begin(), arguments.size()))};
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
