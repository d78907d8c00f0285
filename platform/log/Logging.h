#pragma once

#include "platform/log/Level.h"
#include "platform/log/Sink.h"

#include <memory>
#include <string>

namespace platform::log {

/// The process-wide destination of log lines. By default the journal when its socket exists, otherwise
/// standard error, where only errors and faults are written unless `QV_LOG_LEVEL` names a lower level
/// (`debug`, `info` or `default`) or the program sets another with `setStandardErrorLevel`. It is
/// never destroyed, so threads that log while the process exits find it.
class Logging {
public:
    static constexpr const char* levelVariable = "QV_LOG_LEVEL";

    static std::shared_ptr<Sink> sink();
    /// Replaces the destination; null restores the default.
    static void setSink(std::shared_ptr<Sink> sink);
    static std::shared_ptr<Sink> makeDefaultSink();
    /// The least level standard error takes in this program when `QV_LOG_LEVEL` does not name one.
    static void setStandardErrorLevel(Level level);
    /// Returns once every line logged before has left the process; also done when it exits.
    static void flush();

    /// The subsystem the platform's own facilities log under. The program names it at start-up, as
    /// the platform knows no product; until then it is empty.
    static std::string platformSubsystem();
    static void setPlatformSubsystem(std::string subsystem);
};

} // namespace platform::log
