#include "platform/log/JournalSink.h"

#include <sys/stat.h>
#include <systemd/sd-journal.h>

namespace platform::log {

void JournalSink::write(const Record& record)
{
    sd_journal_send("MESSAGE=%s", record.text.c_str(), "PRIORITY=%d", journalPriority(record.level),
                    "SUBSYSTEM=%s", record.subsystem.c_str(), "CATEGORY=%s", record.category.c_str(),
                    "SYSLOG_IDENTIFIER=%s", program_invocation_short_name, nullptr);
}

bool JournalSink::available()
{
    struct stat info {};
    return ::stat("/run/systemd/journal/socket", &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace platform::log
