#pragma once

#include "platform/log/Argument.h"
#include "platform/log/Level.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform::log {

/// A logger of the system log for one subsystem and category. Its names are kept for the whole
/// process and it frees nothing when it goes, so a logger held in a static stays usable by threads
/// that still log while the process exits.
class Logger {
public:
    Logger(std::string_view subsystem, std::string_view category);

    void debug(std::string_view format, std::initializer_list<Argument> arguments = {}) const;
    void info(std::string_view format, std::initializer_list<Argument> arguments = {}) const;
    /// The platform's "default" level.
    void notice(std::string_view format, std::initializer_list<Argument> arguments = {}) const;
    void error(std::string_view format, std::initializer_list<Argument> arguments = {}) const;
    void fault(std::string_view format, std::initializer_list<Argument> arguments = {}) const;

    void log(Level level, std::string_view format, std::initializer_list<Argument> arguments) const;

    const std::string& subsystem() const { return *subsystem_; }
    const std::string& category() const { return *category_; }

private:
    const std::string* subsystem_;
    const std::string* category_;
};

} // namespace platform::log
