#include "platform/log/StandardErrorSink.h"

#include <cstdio>
#include <string>

namespace platform::log {

void StandardErrorSink::write(const Record& record)
{
    if (record.level < least_)
        return;
    // One write per line so lines of several threads do not interleave.
    const std::string line = record.subsystem + ":" + record.category + " [" + levelName(record.level) + "] "
        + record.text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace platform::log
